// The GIF image compression. The rules that fix the bytes, as giflib
// applies them: a clear code first; each string not in the dictionary
// sends its prefix's code and, while codes remain below 4095, takes the
// next code, and at 4095 a clear code is sent and the dictionary starts
// again; after every code the width grows by one bit once the next code
// to give no longer fits; the end sends the last string's code, the end
// code, and the bits left, in sub-blocks of up to 255 bytes.
#include "host/record/gif_lzw.h"

#include <algorithm>

void GifLzw::Begin(int bitsPerPixel) {
    BitsPerPixel_ = std::max(2, bitsPerPixel);
    Mask_ = uint8_t((1u << std::min(BitsPerPixel_, 8)) - 1);
    ClearCode_ = 1 << BitsPerPixel_;
    EofCode_ = ClearCode_ + 1;
    RunningCode_ = EofCode_ + 1;
    RunningBits_ = BitsPerPixel_ + 1;
    MaxCode1_ = 1 << RunningBits_;
    Current_ = -1;
    ShiftWord_ = 0;
    ShiftState_ = 0;
    Blocks_.clear();
    BlockStart_ = 0;
    ClearTable();
    Output(ClearCode_);
}

void GifLzw::Put(const uint8_t* pixels, size_t count) {
    size_t i = 0;
    int current = Current_;
    if (current < 0 && count > 0) current = pixels[i++] & Mask_;
    for (; i < count; ++i) {
        const int pixel = pixels[i] & Mask_;
        const uint32_t key = uint32_t(current) << 8 | uint32_t(pixel);
        const int code = Find(key);
        if (code >= 0) {
            current = code;
            continue;
        }
        Output(current);
        current = pixel;
        if (RunningCode_ >= MaxCode) {
            Output(ClearCode_);
            RunningCode_ = EofCode_ + 1;
            RunningBits_ = BitsPerPixel_ + 1;
            MaxCode1_ = 1 << RunningBits_;
            ClearTable();
        } else {
            Insert(key, RunningCode_++);
        }
    }
    Current_ = current;
}

void GifLzw::End() {
    if (Current_ >= 0) Output(Current_);
    Output(EofCode_);
    while (ShiftState_ > 0) {
        Byte(uint8_t(ShiftWord_ & 0xFF));
        ShiftWord_ >>= 8;
        ShiftState_ -= 8;
    }
    ShiftState_ = 0;
    ShiftWord_ = 0;
}

void GifLzw::Output(int code) {
    ShiftWord_ |= uint64_t(code) << ShiftState_;
    ShiftState_ += RunningBits_;
    while (ShiftState_ >= 8) {
        Byte(uint8_t(ShiftWord_ & 0xFF));
        ShiftWord_ >>= 8;
        ShiftState_ -= 8;
    }
    // A code that no longer fits widens the codes that follow.
    if (RunningCode_ >= MaxCode1_ && code <= MaxCode) MaxCode1_ = 1 << ++RunningBits_;
}

void GifLzw::Byte(uint8_t byte) {
    if (Blocks_.empty() || Blocks_[BlockStart_] == 255) {
        BlockStart_ = Blocks_.size();
        Blocks_.push_back(0);
    }
    Blocks_.push_back(byte);
    ++Blocks_[BlockStart_];
}

void GifLzw::ClearTable() { std::fill(std::begin(Table_), std::end(Table_), Empty); }

int GifLzw::Find(uint32_t key) const {
    for (uint32_t slot = Slot(key);; slot = (slot + 1) & ((1u << TableBits) - 1)) {
        const uint32_t entry = Table_[slot];
        if (entry == Empty) return -1;
        if ((entry >> 12) == key) return int(entry & 0xFFF);
    }
}

void GifLzw::Insert(uint32_t key, int code) {
    uint32_t slot = Slot(key);
    while (Table_[slot] != Empty) slot = (slot + 1) & ((1u << TableBits) - 1);
    Table_[slot] = key << 12 | uint32_t(code);
}
