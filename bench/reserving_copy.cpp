// tarvik_reserving_copy IN OUT: copies IN to OUT in blocks of 256 KiB, the
// size of tarvik's reads and writes, through the tool's own files, so that
// the output's blocks are reserved exactly as the tool reserves them, and
// into a buffer aligned as the tool's (convert/aligned_buffer.h). The
// honest floor for a whole run: what the tool costs beyond this is its
// conversion. Exit status 0, or 1 when a file cannot be opened, read or
// written.
#include <memory>

#include "convert/aligned_buffer.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  const std::unique_ptr<tarvik::InputFile> input = tarvik::InputFile::open(argv[1]);
  if (!input) return 1;
  const std::unique_ptr<tarvik::OutputFile> output =
      tarvik::OutputFile::create(argv[2], *input).file;
  if (!output) return 1;
  constexpr size_t kBlockSize = size_t{256} << 10;
  tarvik::AlignedBuffer block(kBlockSize);
  for (;;) {
    const tarvik::ReadResult read = input->read(block.data(), block.size());
    if (read.failed) return 1;
    if (read.bytes == 0) break;
    if (!output->write(block.data(), read.bytes)) return 1;
  }
  return output->commit().ok() ? 0 : 1;
}
