#include "game/proof/proof_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pobbly {

std::string deflateProofBytes(const std::string& raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

bool inflateProofBytes(std::string_view bytes, size_t maxBytes, std::string& out, std::string& error, bool& tooFar) {
  tooFar = false;
  // The buffer starts at a small multiple of the input (a proof inflates to about three times
  // its size) and doubles as it fills, but never past the bound and one byte more: a small bomb
  // stops there, and a full buffer of that size means the bytes inflate past the bound.
  const size_t cap = maxBytes + 1;
  out.assign(std::min(cap, std::max<size_t>(4096, 8 * bytes.size())), '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "cannot inflate";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  for (;;) {
    rc = inflate(&z, Z_NO_FLUSH);
    // Anything but a full buffer ends it: the stream's end, an error, or the input run out.
    if (rc != Z_OK || z.avail_out != 0 || out.size() == cap) break;
    // A new buffer of the exact size: std::string's own growth may allocate twice the old
    // capacity, past the bound.
    const size_t produced = out.size();
    std::string bigger(std::min(cap, 2 * produced), '\0');
    std::memcpy(bigger.data(), out.data(), produced);
    out.swap(bigger);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(out.size() - produced);
  }
  size_t produced = out.size() - z.avail_out;
  bool trailing = z.avail_in != 0;
  inflateEnd(&z);
  if (produced > maxBytes) {
    tooFar = true;
    error = "the proof inflates past " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  if (rc != Z_STREAM_END || trailing) {
    error = "the proof is not whole zlib data";
    return false;
  }
  out.resize(produced);
  return true;
}

}  // namespace pobbly
