#pragma once
// A row's values packed in one block, the way a dataset keeps the rows it read: a tag per
// value, eight bytes per value, then the bytes of texts and blobs. A large result costs
// little more memory than its file, and reading a row costs one allocation.

#include "Value.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::data {

class PackedRow {
public:
    PackedRow() = default;
    explicit PackedRow(const std::vector<Value>& values);

    bool empty() const { return !data_; }
    int size() const { return data_ ? int(header().count) : 0; }
    Value at(int i) const;              // null out of range
    void assignTo(int i, Value& out) const;   // as at(), reusing the room of out's text
    bool isNull(int i) const;
    std::vector<Value> unpack() const;

    // Collects one row's values, then packs them.
    class Builder {
    public:
        void clear() {
            count_ = 0;
            tail_.clear();
        }
        void null() { put(kNull, 0); }
        void real(double d) { put(kDouble, bits(d)); }
        void integer(std::int64_t i) { put(kInteger, std::uint64_t(i)); }
        void date(double days) { put(kDate, bits(days)); }
        // Empty text is null, as in a Value.
        void text(std::string_view s) { s.empty() ? null() : bytes(kText, s); }
        void blob(std::string_view b) { bytes(kBlob, b); }
        void add(const Value& v);
        PackedRow pack() const;

    private:
        friend class PackedRow;
        static std::uint64_t bits(double d) {
            std::uint64_t u;
            std::memcpy(&u, &d, sizeof u);
            return u;
        }
        void put(std::uint8_t tag, std::uint64_t slot) {
            if (count_ == tags_.size()) grow();
            tags_[count_] = tag;
            cells_[count_] = slot;
            ++count_;
        }
        void grow();
        void bytes(std::uint8_t tag, std::string_view s) {
            put(tag, (std::uint64_t(tail_.size()) << 32) | std::uint64_t(std::uint32_t(s.size())));
            tail_.append(s);
        }
        std::vector<std::uint8_t> tags_;     // [0, count_) in use
        std::vector<std::uint64_t> cells_;
        std::size_t count_ = 0;
        std::string tail_;
    };

private:
    enum : std::uint8_t { kNull, kDouble, kInteger, kText, kDate, kBlob };
    struct Header {
        std::uint32_t count;
        std::uint32_t tailSize;
    };
    static std::size_t tagBytes(std::size_t count) { return (count + 7) & ~std::size_t(7); }
    const Header& header() const { return *reinterpret_cast<const Header*>(data_.get()); }
    const std::uint8_t* tags() const { return reinterpret_cast<const std::uint8_t*>(data_.get()) + sizeof(Header); }
    const std::uint64_t* cells() const {
        return reinterpret_cast<const std::uint64_t*>(tags() + tagBytes(header().count));
    }
    const char* tail() const { return reinterpret_cast<const char*>(cells() + header().count); }

    std::unique_ptr<std::uint64_t[]> data_;   // 8-byte aligned
};

}  // namespace platform::data
