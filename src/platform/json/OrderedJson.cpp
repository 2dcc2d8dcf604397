/*
 * Holds the JSON tree, writes it as compact text and reads it back. Writing recurses from a
 * container into its values, and scalars are left to Qt for quoting and escaping. Reading is a
 * recursive descent over one byte cursor; a failure at any depth drops the whole result, so
 * callers never get a partial tree.
 */
#include "platform/json/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace platform::json {

// The container is copied once into shared storage. Copies of this Value then share it, which goes
// unnoticed because the accessors hand it out as const.
Value::Value(const Object& o) : v_(std::make_shared<Object>(o)) {}
Value::Value(const Array& a) : v_(std::make_shared<Array>(a)) {}

const QJsonValue& Value::scalar() const
{
    // Static, so the returned reference stays valid after the call; the other two accessors do the
    // same.
    static const QJsonValue null;
    return isScalar() ? std::get<0>(v_) : null;
}

const Object& Value::object() const
{
    static const Object empty;
    return isObject() ? *std::get<1>(v_) : empty;
}

const Array& Value::array() const
{
    static const Array empty;
    return isArray() ? *std::get<2>(v_) : empty;
}

QString Value::toText() const
{
    if (isObject() || isArray()) return QString::fromUtf8(toJson());
    const QJsonValue& s = scalar();
    if (s.isString()) return s.toString();
    if (s.isNull() || s.isUndefined()) return QString();
    if (s.isBool()) return s.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Only numbers get this far, and their JSON form is already the plain text.
    return QString::fromUtf8(toJson());
}

QByteArray Value::toJson() const
{
    if (isObject()) return object().toJson();
    if (isArray()) return array().toJson();
    // Qt writes a lone scalar only inside an array.
    const QByteArray a = QJsonDocument(QJsonArray{scalar()}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: ["a"] has 5 bytes, and the 3 from index 1 are "a" with its quotes.
    return a.mid(1, a.size() - 2);
}

Object& Object::insert(const QString& key, const Value& v)
{
    pairs_.emplace_back(key, v);
    return *this;
}

const Value* Object::find(const QString& key) const
{
    // A linear search from the front: after {"a":1,"a":2} is read, "a" finds 1, though toJson
    // still writes both pairs.
    for (const auto& p : pairs_)
        if (p.first == key) return &p.second;
    return nullptr;
}

Value Object::value(const QString& key) const
{
    const Value* v = find(key);
    // Absent and null look alike here; use find or contains to tell them apart.
    return v ? *v : Value();
}

QByteArray Object::toJson() const
{
    QByteArray out = "{";
    bool first = true;
    for (const auto& p : pairs_) {
        if (!first) out += ',';
        first = false;
        // The key goes through Value to get the same quoting and escaping as any string.
        out += Value(p.first).toJson();
        out += ':';
        out += p.second.toJson();
    }
    return out + '}';
}

QByteArray Array::toJson() const
{
    QByteArray out = "[";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        out += items_[i].toJson();
    }
    return out + ']';
}

namespace {

// Each reading method starts with the cursor on its construct and leaves it just past the end.
// After a failure the cursor's place means nothing, so nullopt must be passed straight up.
class Parser {
public:
    explicit Parser(const QByteArray& t) : t_(t) {}

    std::optional<Value> document()
    {
        auto v = value(0);
        skip();
        // The cursor must have reached the end: "1 2" stops at 2 of 3 bytes and is refused.
        if (!v || p_ != t_.size()) return std::nullopt;
        return v;
    }

private:
    // Bounds the recursion, and so the call stack. The outermost value has depth 0, so a value
    // inside 64 containers is read and one inside 65 is refused.
    static constexpr int kMaxDepth = 64;

    void skip()
    {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
    }

    std::optional<Value> value(int depth)
    {
        if (depth > kMaxDepth) return std::nullopt;
        skip();
        if (p_ >= t_.size()) return std::nullopt;
        const char c = t_[p_];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') {
            auto s = string();
            if (!s) return std::nullopt;
            return Value(*s);
        }
        // Near the end mid() returns fewer bytes, so a cut-off word fails to match. Only the
        // prefix is compared: in "truex" the x is left for the caller, which refuses it.
        if (t_.mid(p_, 4) == "true") { p_ += 4; return Value(true); }
        if (t_.mid(p_, 5) == "false") { p_ += 5; return Value(false); }
        if (t_.mid(p_, 4) == "null") { p_ += 4; return Value(); }
        return number();
    }

    std::optional<Value> number()
    {
        const qsizetype start = p_;
        if (p_ < t_.size() && t_[p_] == '-') ++p_;
        // Tells whether at least one digit was passed, which is what refuses "-", "1." and "1e+".
        auto digits = [&] {
            const qsizetype s = p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
            return p_ > s;
        };
        if (!digits()) return std::nullopt;
        if (p_ < t_.size() && t_[p_] == '.') { ++p_; if (!digits()) return std::nullopt; }
        if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            ++p_;
            if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            if (!digits()) return std::nullopt;
        }
        bool ok = false;
        const double d = t_.mid(start, p_ - start).toDouble(&ok);
        // A number too large for a double, such as 1e999, fails here. Integers are doubles as
        // well, so they are exact only up to 2^53.
        if (!ok) return std::nullopt;
        return Value(d);
    }

    std::optional<QString> string()
    {
        ++p_;   // the opening quote
        QByteArray raw;
        QString out;
        // Bytes are gathered and decoded as a run, because a UTF-8 character may span several of
        // them. The run must be flushed before an escape is added, to keep the text in order.
        auto flush = [&] { out += QString::fromUtf8(raw); raw.clear(); };
        while (p_ < t_.size()) {
            const char c = t_[p_++];
            if (c == '"') { flush(); return out; }
            // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and
            // they would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') { raw += c; continue; }
            if (p_ >= t_.size()) return std::nullopt;
            const char e = t_[p_++];
            flush();
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (p_ + 4 > t_.size()) return std::nullopt;
                bool ok = false;
                const ushort u = t_.mid(p_, 4).toUShort(&ok, 16);
                if (!ok) return std::nullopt;
                p_ += 4;
                out += QChar(u);
                break;
            }
            default: return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::optional<Value> object(int depth)
    {
        ++p_;
        Object o;
        skip();
        // The empty object is settled before the loop, where a key is required each time round; so
        // {"a":1,} fails at the brace after the comma.
        if (p_ < t_.size() && t_[p_] == '}') { ++p_; return Value(o); }
        while (true) {
            skip();
            if (p_ >= t_.size() || t_[p_] != '"') return std::nullopt;
            auto k = string();
            if (!k) return std::nullopt;
            skip();
            if (p_ >= t_.size() || t_[p_] != ':') return std::nullopt;
            ++p_;
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            o.insert(*k, *v);
            skip();
            if (p_ >= t_.size()) return std::nullopt;
            if (t_[p_] == ',') { ++p_; continue; }
            if (t_[p_] == '}') { ++p_; return Value(o); }
            return std::nullopt;
        }
    }

    std::optional<Value> array(int depth)
    {
        ++p_;
        Array a;
        skip();
        if (p_ < t_.size() && t_[p_] == ']') { ++p_; return Value(a); }
        while (true) {
            auto v = value(depth + 1);
            // After a comma another value is required: in [1,] the bracket reaches number(), which
            // finds no digit.
            if (!v) return std::nullopt;
            a.append(*v);
            skip();
            if (p_ >= t_.size()) return std::nullopt;
            if (t_[p_] == ',') { ++p_; continue; }
            if (t_[p_] == ']') { ++p_; return Value(a); }
            return std::nullopt;
        }
    }

    // A reference, not a copy: the text must outlive the parser, as it does in parse(), where the
    // parser is a temporary.
    const QByteArray& t_;
    qsizetype p_ = 0;
};

}  // namespace

std::optional<Value> parse(const QByteArray& text) { return Parser(text).document(); }

std::optional<Object> parseObject(const QByteArray& text)
{
    auto v = parse(text);
    if (!v || !v->isObject()) return std::nullopt;
    // Copies the object out, since the parsed value it belongs to ends with this call.
    return v->object();
}

}  // namespace platform::json
