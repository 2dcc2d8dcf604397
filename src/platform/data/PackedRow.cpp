#include "PackedRow.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

namespace platform::data {

PackedRow::PackedRow(const std::vector<Value>& values) {
    Builder b;
    for (const Value& v : values) b.add(v);
    *this = b.pack();
}

void PackedRow::Builder::add(const Value& v) {
    const Value::Storage& s = v.storage();
    switch (s.index()) {
        case 1: real(*std::get_if<double>(&s)); break;
        case 2: integer(*std::get_if<std::int64_t>(&s)); break;
        case 3: text(*std::get_if<std::string>(&s)); break;
        case 4: date(std::get_if<DateTime>(&s)->days); break;
        case 5: {
            const QByteArray& b = std::get_if<Blob>(&s)->bytes;
            blob(std::string_view(b.constData(), std::size_t(b.size())));
            break;
        }
        default: null(); break;
    }
}

void PackedRow::Builder::grow() {
    const std::size_t n = count_ ? 2 * count_ : 32;
    tags_.resize(n);
    cells_.resize(n);
}

std::size_t PackedRow::Builder::words() const {
    return (cellsOffset(count_) + 8 * count_ + tail_.size() + 7) / 8;
}

void PackedRow::Builder::write(std::uint64_t* to) const {
    const std::size_t count = count_;
    char* p = reinterpret_cast<char*>(to);
    const Header h{std::uint32_t(count)};
    std::memcpy(p, &h, sizeof h);
    if (count) std::memcpy(p + sizeof h, tags_.data(), count);
    // The padding between the tags and the cells is written too: blocks are copied whole.
    std::memset(p + sizeof h + count, 0, cellsOffset(count) - sizeof h - count);
    p += cellsOffset(count);
    if (count) std::memcpy(p, cells_.data(), 8 * count);
    p += 8 * count;
    if (!tail_.empty()) std::memcpy(p, tail_.data(), tail_.size());
}

PackedRow PackedRow::Builder::pack() const {
    PackedRow r;
    auto* block = new std::uint64_t[words()];
    write(block);
    r.data_ = reinterpret_cast<std::uintptr_t>(block);
    return r;
}

PackedRow PackedRow::Builder::pack(RowArena& arena) const {
    std::uint64_t* block = arena.allocate(words());
    if (!block) return pack();
    write(block);
    PackedRow r;
    r.data_ = reinterpret_cast<std::uintptr_t>(block) | kInArena;
    return r;
}

namespace {
// Blocks grow from small (a lookup of a few rows holds little) to a size where a block's
// allocation is paid for by hundreds of rows; a row larger than a quarter of the largest
// block gets its own.
constexpr std::size_t kFirstBlockWords = 512;     // 4 KiB
constexpr std::size_t kLargestBlockWords = RowArena::kBlockBytes / 8;  // 64 KiB
}  // namespace

namespace {

// Full-size blocks freed by a closed dataset, kept for the next one to read into. Without it
// the allocator hands the freed memory back to the system, and a query opened again pays a
// page fault for every page it fills. Bounded, so a closed dataset leaves at most this much.
// Whether the pool still exists: datasets destroyed after it, at exit or unload, free their
// blocks themselves.
bool poolGone = false;

class BlockPool {
public:
    static constexpr std::size_t kMaxBlocks = 512;   // 32 MiB

    ~BlockPool() { poolGone = true; }

    std::unique_ptr<std::uint64_t[]> take() {
        std::lock_guard<std::mutex> lock(m_);
        if (free_.empty()) return std::unique_ptr<std::uint64_t[]>(new std::uint64_t[kLargestBlockWords]);
        auto b = std::move(free_.back());
        free_.pop_back();
        return b;
    }
    void give(std::unique_ptr<std::uint64_t[]> b) {
        std::lock_guard<std::mutex> lock(m_);
        if (free_.size() < kMaxBlocks) free_.push_back(std::move(b));
    }
    std::size_t size() {
        std::lock_guard<std::mutex> lock(m_);
        return free_.size();
    }

private:
    std::mutex m_;
    std::vector<std::unique_ptr<std::uint64_t[]>> free_;
};

BlockPool& pool() {
    static BlockPool p;
    return p;
}

}  // namespace

std::uint64_t* RowArena::allocate(std::size_t words) {
    if (words > kLargestBlockWords / 4) return nullptr;
    if (size_ - used_ < words) {
        std::size_t size = blocks_.empty() ? kFirstBlockWords : std::min(2 * size_, kLargestBlockWords);
        // A row larger than the next size in the sequence skips ahead to a block that holds it.
        while (size < words) size = std::min(2 * size, kLargestBlockWords);
        blocks_.emplace_back(size == kLargestBlockWords && !poolGone ? pool().take() : std::unique_ptr<std::uint64_t[]>(new std::uint64_t[size]));
        sizes_.push_back(size);
        size_ = size;
        used_ = 0;
    }
    std::uint64_t* p = blocks_.back().get() + used_;
    used_ += words;
    return p;
}

void RowArena::clear() {
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (sizes_[i] == kLargestBlockWords && !poolGone) pool().give(std::move(blocks_[i]));
    blocks_.clear();
    sizes_.clear();
    used_ = size_ = 0;
}

std::size_t RowArena::pooledBlocks() { return !poolGone ? pool().size() : 0; }

bool PackedRow::isNull(int i) const { return i < 0 || i >= size() || tags()[i] == kNull; }

Value PackedRow::at(int i) const {
    if (i < 0 || i >= size()) return {};
    const std::uint64_t s = cells()[i];
    auto real = [s] {
        double d;
        std::memcpy(&d, &s, sizeof d);
        return d;
    };
    auto bytes = [this, s] { return std::string_view(tail() + (s >> 32), std::size_t(std::uint32_t(s))); };
    switch (tags()[i]) {
        case kDouble: return Value(real());
        case kInteger: return Value(std::int64_t(s));
        case kText: return Value(std::string(bytes()));
        case kDate: return Value(DateTime{real()});
        case kBlob: {
            const std::string_view b = bytes();
            return Value(Blob{QByteArray(b.data(), qsizetype(b.size()))});
        }
        default: return {};
    }
}

void PackedRow::assignTo(int i, Value& out) const {
    if (i < 0 || i >= size()) {
        out.clear();
        return;
    }
    const std::uint64_t s = cells()[i];
    double d;
    std::memcpy(&d, &s, sizeof d);
    switch (tags()[i]) {
        case kDouble: out.assignReal(d); break;
        case kInteger: out.assignInteger(std::int64_t(s)); break;
        case kText: out.assignText(std::string_view(tail() + (s >> 32), std::size_t(std::uint32_t(s)))); break;
        case kDate: out.assignDate(DateTime{d}); break;
        case kBlob: out = at(i); break;
        default: out.clear(); break;
    }
}

namespace {
// Calls f(i) for every i where set[i] is not 0, eight flags at a time (an edit sets a few
// fields of many); stops at the first f that returns false.
static_assert(std::endian::native == std::endian::little, "forEachSet reads the flags as a little-endian word");
template <class F> bool forEachSet(const std::vector<std::uint8_t>& set, F&& f) {
    const std::uint8_t* p = set.data();
    const std::size_t n = set.size();
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, std::min<std::size_t>(8, n - i));
        while (word) {
            const int byte = __builtin_ctzll(word) / 8;   // the lowest flag set (little-endian)
            if (!f(i + std::size_t(byte))) return false;
            word &= ~(std::uint64_t(0xFF) << (8 * byte));
        }
    }
    return true;
}
}  // namespace

// Texts and blobs lie in the tail one after another: it ends where the last of them does.
std::size_t PackedRow::tailSize() const {
    const std::size_t count = std::size_t(size());
    const std::uint8_t* t = tags();
    const std::uint64_t* c = cells();
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (t[i] == kText || t[i] == kBlob) end = std::max(end, std::size_t(c[i] >> 32) + std::size_t(std::uint32_t(c[i])));
    return end;
}

bool PackedRow::patchable(const std::vector<Value>& values, const std::vector<std::uint8_t>& set) const {
    const std::size_t count = std::size_t(size());
    if (!count || values.size() != count || set.size() != count) return false;
    const std::uint8_t* t = tags();
    return forEachSet(set, [&](std::size_t i) {
        const std::size_t kind = values[i].storage().index();
        return !(t[i] == kText || t[i] == kBlob || kind == 3 || kind == 5);
    });
}

void PackedRow::writePatch(std::uint64_t* block, const std::vector<Value>& values, const std::vector<std::uint8_t>& set) {
    const std::size_t count = reinterpret_cast<const Header*>(block)->count;
    auto* tags = reinterpret_cast<std::uint8_t*>(block) + sizeof(Header);
    auto* cells = reinterpret_cast<std::uint64_t*>(reinterpret_cast<char*>(block) + cellsOffset(count));
    forEachSet(set, [&](std::size_t i) {
        const Value::Storage& v = values[i].storage();
        switch (v.index()) {
            case 1: tags[i] = kDouble; cells[i] = Builder::bits(*std::get_if<double>(&v)); break;
            case 2: tags[i] = kInteger; cells[i] = std::uint64_t(*std::get_if<std::int64_t>(&v)); break;
            case 4: tags[i] = kDate; cells[i] = Builder::bits(std::get_if<DateTime>(&v)->days); break;
            default: tags[i] = kNull; cells[i] = 0; break;
        }
        return true;
    });
}

bool PackedRow::patched(const std::vector<Value>& values, const std::vector<std::uint8_t>& set, PackedRow& out,
                        RowArena* arena) const {
    if (!patchable(values, set)) return false;
    const std::size_t count = std::size_t(size());
    const std::size_t words = (cellsOffset(count) + 8 * count + tailSize() + 7) / 8;
    std::uint64_t* block = arena ? arena->allocate(words) : nullptr;
    const bool inArena = block != nullptr;
    if (!block) block = new std::uint64_t[words];
    std::memcpy(block, this->block(), 8 * words);
    writePatch(block, values, set);
    out.release();
    out.data_ = reinterpret_cast<std::uintptr_t>(block) | (inArena ? kInArena : 0);
    return true;
}

bool PackedRow::patch(const std::vector<Value>& values, const std::vector<std::uint8_t>& set) {
    if (!patchable(values, set)) return false;
    writePatch(const_cast<std::uint64_t*>(block()), values, set);
    return true;
}

std::vector<Value> PackedRow::unpack() const {
    std::vector<Value> out;
    out.reserve(std::size_t(size()));
    for (int i = 0; i < size(); ++i) out.push_back(at(i));
    return out;
}

}  // namespace platform::data
