// A sorted sequence of 32-bit slot numbers that finds an element's position, and the element at
// a position, in logarithmic time: an order-statistic list in blocks of at most kBlock numbers,
// with a Fenwick tree over the blocks' sizes. It holds only the numbers (about 5 bytes each at
// the blocks' usual fill); how two of them compare is the caller's, given to each call that needs
// it, so the order of a board's records is kept without a copy of what they are ordered by. The
// caller must take an element out before it changes what the element is ordered by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rankd {

class SlotOrder {
 public:
  static constexpr size_t kBlock = 512;

  size_t size() const { return size_; }

  // How many leading elements `before` holds for: it must hold for a prefix of the sequence
  // and for none after (the elements less than some probe).
  template <class Before>
  size_t countBefore(Before before) const {
    // The first block whose last element does not come before the probe holds the boundary.
    auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<uint32_t>& b) { return before(b.back()); });
    if (block == blocks_.end()) return size_;
    const size_t index = static_cast<size_t>(block - blocks_.begin());
    return prefix(index) + static_cast<size_t>(std::partition_point(block->begin(), block->end(), before) -
                                               block->begin());
  }

  template <class Less>
  void insert(uint32_t slot, Less less) {
    ++size_;
    if (blocks_.empty()) {
      blocks_.emplace_back().reserve(kBlock);
      blocks_.back().push_back(slot);
      rebuild();
      return;
    }
    auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<uint32_t>& b) { return less(b.back(), slot); });
    if (block == blocks_.end()) --block;  // past every element: at the end of the last block
    std::vector<uint32_t>& b = *block;
    b.insert(std::partition_point(b.begin(), b.end(), [&](uint32_t other) { return less(other, slot); }), slot);
    const size_t index = static_cast<size_t>(block - blocks_.begin());
    if (b.size() < kBlock) return add(index, 1);
    // A full block splits in two halves.
    std::vector<uint32_t> upper;
    upper.reserve(kBlock);
    upper.assign(b.begin() + kBlock / 2, b.end());
    b.resize(kBlock / 2);
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(index) + 1, std::move(upper));
    rebuild();
  }

  // Takes out `slot`, found where `less` places it; false when it is not there.
  template <class Less>
  bool erase(uint32_t slot, Less less) {
    auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<uint32_t>& b) { return less(b.back(), slot); });
    if (block == blocks_.end()) return false;
    std::vector<uint32_t>& b = *block;
    auto at = std::partition_point(b.begin(), b.end(), [&](uint32_t other) { return less(other, slot); });
    if (at == b.end() || *at != slot) return false;
    b.erase(at);
    --size_;
    const size_t index = static_cast<size_t>(block - blocks_.begin());
    if (b.empty()) {
      blocks_.erase(block);
      return rebuild(), true;
    }
    // A block that fell to an eighth joins its successor when the two fit in half a block, so
    // the blocks stay well filled whatever order the elements leave in.
    if (b.size() <= kBlock / 8 && index + 1 < blocks_.size() && b.size() + blocks_[index + 1].size() <= kBlock / 2) {
      b.insert(b.end(), blocks_[index + 1].begin(), blocks_[index + 1].end());
      blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(index) + 1);
      return rebuild(), true;
    }
    add(index, -1);
    return true;
  }

  // Calls visit(slot) for the elements from position `first` on while it returns true.
  template <class Visit>
  void visitFrom(size_t first, Visit visit) const {
    if (first >= size_) return;
    // The block holding position `first`: a descent of the Fenwick tree.
    size_t index = 0, before = 0;
    for (size_t step = highBit(blocks_.size()); step > 0; step >>= 1) {
      if (index + step <= blocks_.size() && before + tree_[index + step - 1] <= first) {
        index += step;
        before += tree_[index - 1];
      }
    }
    for (size_t offset = first - before; index < blocks_.size(); ++index, offset = 0)
      for (size_t i = offset; i < blocks_[index].size(); ++i)
        if (!visit(blocks_[index][i])) return;
  }

  // Replaces the contents by `sorted`, already in order: a board's load, at once.
  void assign(const std::vector<uint32_t>& sorted) {
    blocks_.clear();
    constexpr size_t kFill = kBlock * 3 / 4;  // room to grow before the first splits
    for (size_t at = 0; at < sorted.size(); at += kFill) {
      std::vector<uint32_t>& b = blocks_.emplace_back();
      b.reserve(kBlock);
      b.assign(sorted.begin() + static_cast<ptrdiff_t>(at),
               sorted.begin() + static_cast<ptrdiff_t>(std::min(sorted.size(), at + kFill)));
    }
    size_ = sorted.size();
    rebuild();
  }

 private:
  static size_t highBit(size_t n) {
    size_t bit = 1;
    while (bit * 2 <= n) bit *= 2;
    return n == 0 ? 0 : bit;
  }
  // The elements in the blocks before `index`.
  size_t prefix(size_t index) const {
    size_t sum = 0;
    for (size_t i = index; i > 0; i &= i - 1) sum += tree_[i - 1];
    return sum;
  }
  void add(size_t index, int delta) {
    for (size_t i = index + 1; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] += static_cast<uint32_t>(delta);
  }
  // After blocks were added or removed: the Fenwick tree again, in linear time.
  void rebuild() {
    tree_.assign(blocks_.size(), 0);
    for (size_t i = 1; i <= tree_.size(); ++i) {
      tree_[i - 1] += static_cast<uint32_t>(blocks_[i - 1].size());
      const size_t parent = i + (i & (~i + 1));
      if (parent <= tree_.size()) tree_[parent - 1] += tree_[i - 1];
    }
  }

  std::vector<std::vector<uint32_t>> blocks_;  // none empty
  std::vector<uint32_t> tree_;                 // Fenwick tree of the blocks' sizes
  size_t size_ = 0;
};

}  // namespace rankd
