#include "PackedRow.h"

namespace platform::data {

PackedRow::PackedRow(const std::vector<Value>& values) {
    Builder b;
    for (const Value& v : values) b.add(v);
    *this = b.pack();
}

void PackedRow::Builder::add(const Value& v) {
    struct Visitor {
        Builder& b;
        void operator()(std::monostate) const { b.null(); }
        void operator()(double d) const { b.real(d); }
        void operator()(std::int64_t i) const { b.integer(i); }
        void operator()(const std::string& s) const { b.text(s); }
        void operator()(const DateTime& d) const { b.date(d.days); }
        void operator()(const Blob& x) const { b.blob(std::string_view(x.bytes.constData(), std::size_t(x.bytes.size()))); }
    };
    std::visit(Visitor{*this}, v.storage());
}

void PackedRow::Builder::grow() {
    const std::size_t n = count_ ? 2 * count_ : 32;
    tags_.resize(n);
    cells_.resize(n);
}

PackedRow PackedRow::Builder::pack() const {
    const std::size_t count = count_;
    const std::size_t bytes = sizeof(Header) + tagBytes(count) + 8 * count + tail_.size();
    PackedRow r;
    r.data_.reset(new std::uint64_t[(bytes + 7) / 8]);
    char* p = reinterpret_cast<char*>(r.data_.get());
    const Header h{std::uint32_t(count), std::uint32_t(tail_.size())};
    std::memcpy(p, &h, sizeof h);
    p += sizeof h;
    if (count) std::memcpy(p, tags_.data(), count);
    p += tagBytes(count);
    if (count) std::memcpy(p, cells_.data(), 8 * count);
    p += 8 * count;
    if (!tail_.empty()) std::memcpy(p, tail_.data(), tail_.size());
    return r;
}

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
    if (i >= 0 && i < size() && tags()[i] == kText) {
        const std::uint64_t s = cells()[i];
        out.assignText(std::string_view(tail() + (s >> 32), std::size_t(std::uint32_t(s))));
        return;
    }
    out = at(i);
}

std::vector<Value> PackedRow::unpack() const {
    std::vector<Value> out;
    out.reserve(std::size_t(size()));
    for (int i = 0; i < size(); ++i) out.push_back(at(i));
    return out;
}

}  // namespace platform::data
