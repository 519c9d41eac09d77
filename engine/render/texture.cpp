#include "engine/render/texture.h"

#include <algorithm>
#include <system_error>

#include "engine/render/image_io.h"
#include "engine/render/image_size.h"

namespace pobbly {

void TextureSurfaceState::use(Renderer& r) {
  if (renderer == &r) return;
  newGeneration();
  renderer = &r;
}

void TextureSurfaceState::newGeneration() {
  ++generation;
  renderer = nullptr;
  released.clear();
}

void TextureSurfaceState::releaseFor(Renderer& renderer) {
  if (released.empty()) return;
  auto mine = [&](const std::pair<Renderer*, TextureHandle>& r) { return r.first == &renderer; };
  for (const auto& r : released)
    if (mine(r)) renderer.destroyTexture(r.second);
  std::erase_if(released, mine);
}

Texture::Texture(std::string path, std::string file, Image image,
                 std::shared_ptr<TextureSurfaceState> surface)
    : path_(std::move(path)),
      file_(std::move(file)),
      image_(std::move(image)),
      width_(image_.width),
      height_(image_.height),
      state_(image_.empty() ? TextureState::Waiting : TextureState::Decoded),
      surface_(std::move(surface)) {}

Texture::Texture(std::string path, std::string file, int width, int height,
                 std::shared_ptr<TextureSurfaceState> surface)
    : path_(std::move(path)),
      file_(std::move(file)),
      width_(width),
      height_(height),
      state_(TextureState::Waiting),
      surface_(std::move(surface)) {}

Texture::~Texture() {
  // The renderer may already be gone, so the handle is not destroyed here: the next draw with
  // that renderer releases it, unless the surface has been lost since.
  if (handle_ && surface_ && generation_ == surface_->generation)
    surface_->released.emplace_back(renderer_, handle_);
}

TextureHandle Texture::handle(Renderer& renderer) {
  if (surface_) surface_->use(renderer);
  uint64_t generation = surface_ ? surface_->generation : 0;
  if (handle_ && (renderer_ != &renderer || generation_ != generation)) {
    // Uploaded to a surface that is no longer drawn: that handle means nothing here.
    forgetHandle();
  }
  if (handle_) return handle_;
  if (surface_) surface_->releaseFor(renderer);
  if (image_.empty()) {
    if (ahead_.valid()) image_ = ahead_.get();
    // Without pixels from ahead (a file that does not decode), the file is tried here as ever.
    if (image_.empty() && (file_.empty() || !loadImage(file_, image_))) {
      state_ = TextureState::Undecodable;
      return 0;
    }
    state_ = TextureState::Decoded;
    width_ = image_.width;
    height_ = image_.height;
  }
  handle_ = renderer.createTexture(image_);
  renderer_ = &renderer;
  generation_ = generation;
  if (!handle_) return 0;
  state_ = TextureState::Uploaded;
  // A file can be decoded again; keep only the pixels that exist nowhere else.
  if (!file_.empty()) image_ = Image{};
  return handle_;
}

void Texture::decodeAhead() {
  // A file not decoded yet, or one that did not decode when last needed (tried again).
  if (file_.empty() || (state_ != TextureState::Waiting && state_ != TextureState::Undecodable)) return;
  try {
    ahead_ = std::async(std::launch::async, [file = file_] {
      Image image;
      loadImage(file, image);
      endImageThread();
      return image;
    });
    state_ = TextureState::DecodingAhead;
  } catch (const std::system_error&) {
    // No thread to be had: the first draw decodes the file itself.
  }
}

void Texture::forgetHandle() {
  handle_ = 0;
  renderer_ = nullptr;
  if (state_ == TextureState::Uploaded) state_ = image_.empty() ? TextureState::Waiting : TextureState::Decoded;
}

TextureCache::TextureCache(std::string assetsRoot)
    : root_(std::move(assetsRoot)), surface_(std::make_shared<TextureSurfaceState>()) {}

TextureCache::~TextureCache() = default;

std::string TextureCache::fileFor(const std::string& assetPath) const {
  if (root_.empty() || (!assetPath.empty() && assetPath.front() == '/')) return assetPath;
  return root_ + "/" + assetPath;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& assetPath) {
  if (assetPath.empty()) return nullptr;
  if (auto it = files_.find(assetPath); it != files_.end()) return it->second;
  std::string file = fileFor(assetPath);
  std::shared_ptr<Texture> tex;
  int width = 0, height = 0;
  if (readPngSize(file, width, height)) {
    if (!pictureSizeAllowed(file)) return nullptr;  // never decoded: no picture
    tex = std::make_shared<Texture>(assetPath, file, width, height, surface_);
  } else {
    Image image;
    if (!loadImage(file, image)) return nullptr;
    tex = std::make_shared<Texture>(assetPath, file, std::move(image), surface_);
  }
  files_.emplace(assetPath, tex);
  return tex;
}

size_t TextureCache::uploadWaiting(Renderer& renderer, size_t most) {
  size_t tried = 0;
  for (auto& [path, tex] : files_) {
    if (tried == most) break;
    if (tex->state() == TextureState::Uploaded || tex->state() == TextureState::Undecodable) continue;
    tex->handle(renderer);
    ++tried;
  }
  return tried;
}

void TextureCache::decodeAhead(const std::vector<std::string>& assetPaths) {
  for (const std::string& path : assetPaths)
    if (auto tex = get(path)) tex->decodeAhead();
}

std::shared_ptr<Texture> TextureCache::fromImage(const std::string& key, Image image) {
  if (image.empty()) return nullptr;
  auto tex = std::make_shared<Texture>(key, std::string(), std::move(image), surface_);
  // Entries of textures that died are dropped as new ones come, so the map stays small.
  std::erase_if(generated_, [](const auto& e) { return e.second.expired(); });
  generated_[key] = tex;
  return tex;
}

std::shared_ptr<Texture> TextureCache::find(const std::string& pathOrKey) const {
  if (auto it = files_.find(pathOrKey); it != files_.end()) return it->second;
  if (auto it = generated_.find(pathOrKey); it != generated_.end()) return it->second.lock();
  return nullptr;
}

void TextureCache::forgetHandles() {
  // A new generation makes every older handle stale, including those of textures the cache no
  // longer lists but nodes still hold.
  surface_->newGeneration();
  for (auto& [path, tex] : files_) tex->forgetHandle();
  for (auto& [key, weak] : generated_)
    if (auto tex = weak.lock()) tex->forgetHandle();
}

void TextureCache::clear() {
  files_.clear();
  generated_.clear();
}

}  // namespace pobbly
