// Guessing a file's encoding from all of its bytes, block by block.
#include "encoding/encoding.h"
#include "platform/platform.h"

namespace encoding {
namespace {
constexpr uint8_t kBom[3] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kCtrlZ = 26;
}  // namespace

void EncodingDetector::feed(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  // The first three bytes decide about the byte-order mark.
  while (!started_ && p < end) {
    head_[head_size_++] = *p++;
    if (head_[head_size_ - 1] != kBom[head_size_ - 1] || head_size_ == 3) {
      started_ = true;
      bom_ = head_size_ == 3 && head_[2] == kBom[2];
      if (!bom_) scan(head_, head_ + head_size_);
    }
  }
  // After the mark the text is UTF-8 whatever follows.
  if (p < end && !bom_) scan(p, end);
}

void EncodingDetector::scan(const uint8_t* p, const uint8_t* end) {
  if (ended_ || !valid_) return;
  // A character cut by the end of the previous block is finished first.
  while (pending_size_ > 0 && p < end) {
    pending_[pending_size_++] = *p++;
    char32_t cp;
    int n = decode_utf8(pending_, pending_ + pending_size_, cp);
    if (n < 0) {
      valid_ = false;
      return;
    }
    if (n > 0) {
      pending_size_ = 0;
      if (is_cp866_non_ascii(cp)) cp866_char_ = true;
    }
  }
  static const Utf8Step* const steps = utf8_step_table();
  while (p < end) {
    // Long runs in blocks, then ASCII and the two-byte characters of code
    // page 866 a table step each, then anything else one character at a time.
    bool simple_non_ascii = false, simple_cp866 = false;
    p += skip_simple_utf8(p, end, &simple_non_ascii, &simple_cp866);
    if (simple_non_ascii) non_ascii_ = true;
    if (simple_cp866) cp866_char_ = true;
    // Where the blocks stop, a block's worth of characters a table step
    // each, then back to the blocks.
    const uint8_t* const stop = end - p > 16 ? p + 16 : end - 1;
    uint8_t seen = 0;
    while (p < stop) {
      const Utf8Step step = steps[p[0] * 256 + p[1]];
      if (step.length == 0) break;
      seen |= step.byte;
      p += step.length;
    }
    if (seen >= 0x80) non_ascii_ = cp866_char_ = true;
    if (p == end) break;
    if (p >= stop && p < end - 1) continue;
    if (*p == kCtrlZ) {
      ended_ = true;
      return;
    }
    non_ascii_ = non_ascii_ || *p >= 0x80;
    char32_t cp;
    int n = decode_utf8(p, end, cp);
    if (n < 0) {
      valid_ = false;
      return;
    }
    if (n == 0) {
      while (p < end) pending_[pending_size_++] = *p++;
      return;
    }
    if (!cp866_char_ && cp >= 0x80 && is_cp866_non_ascii(cp)) cp866_char_ = true;
    p += n;
  }
}

Encoding EncodingDetector::result() {
  if (!started_) {
    // Fewer than three bytes, all of them a beginning of the mark.
    started_ = true;
    scan(head_, head_ + head_size_);
  }
  if (bom_) return Encoding::utf8;
  if (pending_size_ > 0 && !ended_) valid_ = false;
  return valid_ && cp866_char_ ? Encoding::utf8 : Encoding::cp866;
}

DetectedEncoding detect_file_encoding(const char* path) {
  DetectedEncoding out;
  int fd = platform::open_for_reading(path);
  if (fd < 0) return out;
  EncodingDetector detector;
  static thread_local uint8_t block[1 << 16];
  for (;;) {
    long n = platform::read_some(fd, block, sizeof block);
    if (n < 0) {
      platform::close_file(fd);
      return out;
    }
    if (n == 0) break;
    detector.feed(block, static_cast<size_t>(n));
  }
  platform::close_file(fd);
  out.encoding = detector.result();
  out.bom = detector.has_bom();
  out.ascii_only = detector.ascii_only();
  out.readable = true;
  return out;
}

}  // namespace encoding
