// A node that holds sprites of one texture (the board's tiles). Its children are drawn one after
// another with nothing in between, so the draw context hands them to the renderer as a single
// batch.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace pobbly {

class Texture;

class SpriteBatch : public Node {
 public:
  SpriteBatch(Director& director, std::shared_ptr<Texture> texture, int capacity);

  // capacity: how many sprites it expects, a sizing hint only. nullptr when the picture is
  // missing.
  static std::shared_ptr<SpriteBatch> create(Director& director, const std::string& path,
                                             int capacity);

  Texture* texture() const { return texture_.get(); }
  int capacity() const { return capacity_; }

  const char* className() const override { return "SpriteBatch"; }
  std::string shows() const override;

 private:
  std::shared_ptr<Texture> texture_;
  int capacity_;
};

}  // namespace pobbly
