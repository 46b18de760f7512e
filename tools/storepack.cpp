// Build-time packer: writes a file in the stored form the deployment carries inside the program,
// a 4-byte little-endian length of the original followed by one zlib stream at the fastest level.
//
//   vexlo_storepack <input file> <output file>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <vector>

namespace {

bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <input file> <output file>\n";
    return 2;
  }
  std::vector<unsigned char> original;
  if (!ReadWholeFile(argv[1], original)) {
    std::cerr << argv[0] << ": cannot read " << argv[1] << "\n";
    return 1;
  }
  // The length field is 32 bits wide, and zlib's one-shot call takes a uLong.
  if (original.size() > std::numeric_limits<uint32_t>::max()) {
    std::cerr << argv[0] << ": " << argv[1] << " is larger than 4 GiB\n";
    return 1;
  }
  const auto length = static_cast<uint32_t>(original.size());

  std::vector<unsigned char> stored(4 + compressBound(length));
  for (int i = 0; i < 4; ++i) stored[i] = static_cast<unsigned char>(length >> (8 * i));
  uLongf packedSize = stored.size() - 4;
  const int rc = compress2(stored.data() + 4, &packedSize, original.data(), length, Z_BEST_SPEED);
  if (rc != Z_OK) {
    std::cerr << argv[0] << ": zlib error " << zError(rc) << " on " << argv[1] << "\n";
    return 1;
  }
  stored.resize(4 + packedSize);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  out.close();
  if (!out) {
    std::cerr << argv[0] << ": cannot write " << argv[2] << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
