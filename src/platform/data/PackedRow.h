#pragma once
// A row's values packed in one block, the way a dataset keeps the rows it read: the count, a
// tag per value, eight bytes per value, then the bytes of texts and blobs. A large result costs
// little more memory than its file, and reading a row costs one allocation.

#include "Value.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::data {

// Blocks that rows read are packed into one after another, so that reading a row
// allocates nothing of its own; the rows in them go away together, on clear().
class RowArena {
public:
    RowArena() = default;
    ~RowArena() { clear(); }
    RowArena(RowArena&&) = default;
    RowArena& operator=(RowArena&&) = default;
    // Room for `words` eight-byte words; null when a row that large should have a block of
    // its own.
    std::uint64_t* allocate(std::size_t words);
    // Frees the rows; full-size blocks go to a small process-wide pool for the next arena.
    void clear();
    std::size_t blockCount() const { return blocks_.size(); }
    static std::size_t pooledBlocks();
    static constexpr std::size_t kBlockBytes = 8192 * 8;   // a full-size block

private:
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
    std::vector<std::size_t> sizes_;    // words of each block
    std::size_t used_ = 0, size_ = 0;   // words of the last block
};

class PackedRow {
public:
    PackedRow() = default;
    explicit PackedRow(const std::vector<Value>& values);
    PackedRow(PackedRow&& o) noexcept : data_(std::exchange(o.data_, 0)) {}
    PackedRow& operator=(PackedRow&& o) noexcept {
        if (this != &o) {
            release();
            data_ = std::exchange(o.data_, 0);
        }
        return *this;
    }
    ~PackedRow() { release(); }

    bool empty() const { return !data_; }
    // Whether the row lies in a RowArena (and lives as long as the arena's blocks do).
    bool inArena() const { return data_ & kInArena; }
    int size() const { return data_ ? int(header().count) : 0; }
    Value at(int i) const;              // null out of range
    void assignTo(int i, Value& out) const;   // as at(), reusing the room of out's text
    bool isNull(int i) const;
    std::vector<Value> unpack() const;
    // This row with values[i] where set[i] is non-zero, in one copy of the block (in `arena`
    // where it has room); false (and `out` untouched) where a value set or replaced holds
    // text or bytes.
    bool patched(const std::vector<Value>& values, const std::vector<std::uint8_t>& set, PackedRow& out,
                 RowArena* arena = nullptr) const;
    // The same in this row's block, for a row nothing else reads (an edited copy); false
    // (and the row untouched) where patched() would be.
    bool patch(const std::vector<Value>& values, const std::vector<std::uint8_t>& set);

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
        // Value `i` of `from` as it lies there.
        void copy(const PackedRow& from, int i) {
            const std::uint8_t tag = i >= 0 && i < from.size() ? from.tags()[i] : std::uint8_t(kNull);
            const std::uint64_t cell = tag == kNull ? 0 : from.cells()[i];
            if (tag == kText || tag == kBlob) bytes(tag, std::string_view(from.tail() + (cell >> 32), std::size_t(std::uint32_t(cell))));
            else put(tag, cell);
        }
        PackedRow pack() const;
        // Into `arena` where it has room, else into a block of its own.
        PackedRow pack(RowArena& arena) const;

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
        std::size_t words() const;
        void write(std::uint64_t* to) const;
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
    // The tags follow the count in its word; the cells start at the next word.
    struct Header {
        std::uint32_t count;
    };
    static std::size_t cellsOffset(std::size_t count) { return (sizeof(Header) + count + 7) & ~std::size_t(7); }
    std::size_t tailSize() const;
    static constexpr std::uintptr_t kInArena = 1;   // the block is 8-byte aligned: bit 0 is free
    const std::uint64_t* block() const { return reinterpret_cast<const std::uint64_t*>(data_ & ~kInArena); }
    void release() {
        if (data_ && !(data_ & kInArena)) delete[] reinterpret_cast<std::uint64_t*>(data_);
        data_ = 0;
    }
    const Header& header() const { return *reinterpret_cast<const Header*>(block()); }
    const std::uint8_t* tags() const { return reinterpret_cast<const std::uint8_t*>(block()) + sizeof(Header); }
    const std::uint64_t* cells() const {
        return reinterpret_cast<const std::uint64_t*>(reinterpret_cast<const char*>(block()) + cellsOffset(header().count));
    }
    const char* tail() const { return reinterpret_cast<const char*>(cells() + header().count); }
    bool patchable(const std::vector<Value>& values, const std::vector<std::uint8_t>& set) const;
    static void writePatch(std::uint64_t* block, const std::vector<Value>& values, const std::vector<std::uint8_t>& set);

    std::uintptr_t data_ = 0;   // the block, owned unless kInArena is set
};

}  // namespace platform::data
