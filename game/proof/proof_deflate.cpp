#include "game/proof/proof_deflate.h"

#include <zlib.h>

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
  // Inflated into a buffer of the bound and one byte more, so a small bomb cannot grow past it.
  out.assign(maxBytes + 1, '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "cannot inflate";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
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
