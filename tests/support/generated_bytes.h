#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <streambuf>
#include <string>

namespace corvalin::testing_support {

// Hands out `size` bytes made on demand, 4 KiB at a time, and counts how many it has handed out:
// a 50 MB hostile file that costs no memory of its own.
class GeneratedBytes : public std::streambuf {
  public:
    static constexpr std::size_t kPiece = 4096;

    GeneratedBytes(std::uint64_t size, std::function<char(std::uint64_t)> byteAt)
        : size_(size), byteAt_(std::move(byteAt)) {}
    std::uint64_t HandedOut() const noexcept { return handedOut_; }

  protected:
    int_type underflow() override {
        if (handedOut_ >= size_) return traits_type::eof();
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size_ - handedOut_));
        for (std::size_t i = 0; i < count; ++i) piece_[i] = byteAt_(handedOut_ + i);
        handedOut_ += count;
        setg(piece_, piece_, piece_ + count);
        return traits_type::to_int_type(piece_[0]);
    }

  private:
    std::uint64_t size_;
    std::function<char(std::uint64_t)> byteAt_;
    std::uint64_t handedOut_ = 0;
    char piece_[kPiece] = {};
};

// Writes a file of `size` bytes made by `byteAt`, a megabyte at a time.
inline void WriteGeneratedFile(const std::filesystem::path& file, std::size_t size,
                               const std::function<char(std::size_t)>& byteAt) {
    std::ofstream out(file, std::ios::binary);
    std::string piece(1u << 20, '\0');
    for (std::size_t done = 0; done < size; done += piece.size()) {
        const std::size_t count = std::min(piece.size(), size - done);
        for (std::size_t i = 0; i < count; ++i) piece[i] = byteAt(done + i);
        out.write(piece.data(), static_cast<std::streamsize>(count));
    }
}

}  // namespace corvalin::testing_support
