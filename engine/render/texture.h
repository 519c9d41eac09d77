// Pictures for drawing. A PNG file's texture knows its size from the file's header and decodes
// its pixels only when it is first drawn (or uploaded ahead by uploadWaiting), so a screen that
// makes many sprites decodes only the pictures it shows. A texture keeps its decoded pixels until
// they are uploaded to the renderer; one read from a file then drops them and decodes the file
// again should the drawing surface be lost. The TextureCache hands out one shared Texture per
// asset path.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"

namespace pobbly {

// What the textures of one cache share: the drawing surface's generation (a lost surface, or
// drawing with another renderer, starts a new one, and handles of older generations are stale)
// and the handles of textures that died, released on the next upload to their renderer.
// A renderer that is replaced by a new one must be announced with TextureCache::forgetHandles,
// since a new renderer may reuse the old one's address.
struct TextureSurfaceState {
  uint64_t generation = 1;
  Renderer* renderer = nullptr;
  std::vector<std::pair<Renderer*, TextureHandle>> released;
  // Starts a new generation when drawing moves to another renderer.
  void use(Renderer& r);
  void newGeneration();
  void releaseFor(Renderer& r);
};

// Where a texture's pixels are.
enum class TextureState {
  Waiting,        // a file's picture, not decoded (yet, or again after its upload was lost)
  DecodingAhead,  // decodeAhead's thread decodes it; the next draw takes its pixels
  Decoded,        // the pixels are here, not uploaded (a generated picture, or an upload failed)
  Uploaded,       // the renderer holds it; only a generated picture keeps its pixels as well
  Undecodable,    // the file could not be decoded when it was needed: it draws nothing
};

class Texture {
 public:
  // file: where the pixels come from again once dropped; empty for generated pictures, whose
  // pixels are kept for good. path: the name it is known by (an asset path or a key).
  Texture(std::string path, std::string file, Image image,
          std::shared_ptr<TextureSurfaceState> surface = nullptr);
  // A file's picture of a known size, decoded when it is first needed.
  Texture(std::string path, std::string file, int width, int height,
          std::shared_ptr<TextureSurfaceState> surface = nullptr);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  const std::string& path() const { return path_; }
  const std::string& file() const { return file_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  // The renderer's handle, uploading on first use (and again after the surface was lost);
  // 0 when the pixels cannot be had or the upload fails.
  TextureHandle handle(Renderer& renderer);
  // The drawing surface is gone: its textures went with it, upload again on the next draw.
  void forgetHandle();

  TextureState state() const { return state_; }

  // Starts decoding the file's pixels on a thread of its own, so that the first draw finds them
  // decoded (a window decodes its first screen's pictures while it makes its renderer); that
  // draw waits for the thread if it is still at work. Nothing for a texture whose pixels or
  // handle it has already, or one made from pixels.
  void decodeAhead();

  // The decoded pixels while kept (before upload, or always for generated pictures).
  const Image* pixels() const { return image_.empty() ? nullptr : &image_; }

 private:
  std::string path_;
  std::string file_;
  Image image_;
  int width_ = 0;
  int height_ = 0;
  TextureHandle handle_ = 0;
  Renderer* renderer_ = nullptr;
  uint64_t generation_ = 0;
  TextureState state_;
  std::shared_ptr<TextureSurfaceState> surface_;
  std::future<Image> ahead_;  // the pixels decodeAhead's thread decodes
};

class TextureCache {
 public:
  // assetsRoot: the folder that asset paths are relative to; absolute paths are used as given.
  explicit TextureCache(std::string assetsRoot);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of an asset path; nullptr when the file is missing or is neither a PNG with a
  // sound header nor a picture that decodes (a miss is not remembered, so a file that appears
  // later is found). A PNG is decoded when first drawn, anything else at once.
  std::shared_ptr<Texture> get(const std::string& assetPath);
  // Decodes and uploads, to this renderer, up to `most` file textures that have not been
  // drawn yet (a window does this after its first frame is shown, while it waits for the next
  // step); returns how many it tried, 0 when every picture is ready.
  size_t uploadWaiting(Renderer& renderer, size_t most);
  // Makes the textures of these asset paths and starts decoding each on a thread of its own
  // (Texture::decodeAhead): the pictures a screen about to be drawn shows.
  void decodeAhead(const std::vector<std::string>& assetPaths);
  // A texture of pixels made at run time (text, captures), known by key. The cache keeps it
  // only while something else holds it; a new image under the same key replaces it.
  std::shared_ptr<Texture> fromImage(const std::string& key, Image image);
  // A cached texture (file or live generated one) by its path or key, without loading.
  std::shared_ptr<Texture> find(const std::string& pathOrKey) const;
  bool has(const std::string& pathOrKey) const { return find(pathOrKey) != nullptr; }

  // The drawing surface was lost: every texture of this cache uploads again on its next draw.
  void forgetHandles();
  // Drops the cache's own references; textures still in use stay alive with their users.
  void clear();

  std::string fileFor(const std::string& assetPath) const;
  size_t size() const { return files_.size(); }

 private:
  std::string root_;
  std::shared_ptr<TextureSurfaceState> surface_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> files_;
  std::map<std::string, std::weak_ptr<Texture>, std::less<>> generated_;
};

}  // namespace pobbly
