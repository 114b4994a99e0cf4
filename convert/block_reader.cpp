#include "convert/block_reader.h"

#include <system_error>

namespace tarvik {

BlockReader::BlockReader(ByteSource& source, size_t blockSize, ReadMode mode)
    : source_(source),
      // Read in turn, every block is read into the first slot.
      slots_{{AlignedBuffer(blockSize), {}},
             {AlignedBuffer(mode == ReadMode::Ahead ? blockSize : 0), {}}} {
  if (mode != ReadMode::Ahead) return;
  try {
    reader_ = std::thread(&BlockReader::readAhead, this);
  } catch (const std::system_error&) {
    // No thread to be had: every block is read in turn instead.
  }
}

BlockReader::~BlockReader() {
  if (!reader_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

// The reader's thread: fills the slots in turn, each once the caller has
// handed it back, until the input ends or fails.
void BlockReader::readAhead() {
  for (size_t index = 0;; index ^= 1) {
    Slot& slot = slots_[index];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !slot.filled; });
      if (stopping_) return;
    }
    const ReadResult result = source_.read(slot.buffer.data(), slot.buffer.size());
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.result = result;
      slot.filled = true;
    }
    changed_.notify_all();
    if (ends(result)) return;
  }
}

BlockReader::Block BlockReader::next() {
  Slot* slot = &slots_[current_];
  if (started_ && ends(slot->result)) return blockIn(*slot);
  if (!readsAhead()) {
    slot->result = source_.read(slot->buffer.data(), slot->buffer.size());
    started_ = true;
    return blockIn(*slot);
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (started_) {
      slot->filled = false;
      current_ ^= 1;
      slot = &slots_[current_];
      // The reader may be waiting for the slot handed back.
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return slot->filled; });
  }
  started_ = true;
  return blockIn(*slot);
}

}  // namespace tarvik
