/*
 * Turns a filter text into a list of comparisons and tests rows against them. A small cursor over
 * the text reads field, operator and literal in turn, raising DataError at the first thing it
 * cannot read. Field names are resolved to indexes in a separate step, which must come before any
 * row is tested. Terms are joined by AND alone, so testing stops at the first one that fails, and
 * an expression without terms accepts every row.
 */
#include "Filter.h"

#include "Errors.h"

namespace platform::data {

namespace {

class Reader {
public:
    explicit Reader(const QString& t) : t_(t) {}

    void blanks() {
        while (i_ < t_.size() && t_[i_].isSpace()) ++i_;
    }
    bool atEnd() {
        blanks();
        return i_ >= t_.size();
    }
    [[noreturn]] void fail(const QString& what) const {
        // The offset is zero-based, so one is added for the reader of the message.
        throw DataError(QString("Filter expression '%1': %2 at position %3").arg(t_, what).arg(i_ + 1));
    }
    QString word() {
        blanks();
        const qsizetype from = i_;
        while (i_ < t_.size() && (t_[i_].isLetterOrNumber() || t_[i_] == '_' || t_[i_] == '.')) ++i_;
        return t_.mid(from, i_ - from);
    }
    QString op() {
        blanks();
        // Two-character operators come first: were ">" tried before ">=", "A >= 1" would leave "="
        // behind for the literal to choke on.
        for (const char* o : {">=", "<=", "<>", "=", ">", "<"}) {
            const QString s = QString::fromLatin1(o);
            if (t_.mid(i_, s.size()) == s) {
                i_ += s.size();
                return s;
            }
        }
        fail("comparison operator expected");
    }
    // A quoted text (a doubled quote stands for one) or a number.
    void literal(bool& number, double& n, QString& text) {
        blanks();
        if (i_ < t_.size() && (t_[i_] == '\'' || t_[i_] == '"')) {
            const QChar q = t_[i_++];
            text.clear();
            for (;;) {
                if (i_ >= t_.size()) fail("unterminated text");
                // 'D''Or' yields D'Or: a quote followed by another adds one and reads on, a lone
                // one ends the text.
                if (t_[i_] == q) {
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == q) {
                        text += q;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                text += t_[i_++];
            }
            number = false;
            return;
        }
        const qsizetype from = i_;
        if (i_ < t_.size() && (t_[i_] == '-' || t_[i_] == '+')) ++i_;
        while (i_ < t_.size() && (t_[i_].isDigit() || t_[i_] == '.')) ++i_;
        bool ok = false;
        n = t_.mid(from, i_ - from).toDouble(&ok);
        if (!ok) {
            // Back to the start, so the message points at the literal and not past it.
            i_ = from;
            fail("number or quoted text expected");
        }
        number = true;
    }

private:
    // Held by reference: the text must outlive the reader.
    const QString& t_;
    qsizetype i_ = 0;
};

// The case numbers follow the order of FilterExpression::Op, which matches() casts to int;
// reordering either one alone changes what filters mean.
template <typename T>
bool compare(const T& a, const T& b, int op) {
    switch (op) {
    case 0: return a >= b;
    case 1: return a <= b;
    case 2: return a == b;
    case 3: return a != b;
    case 4: return a > b;
    default: return a < b;
    }
}

}  // namespace

FilterExpression FilterExpression::parse(const QString& text) {
    FilterExpression e;
    Reader r(text);
    if (r.atEnd()) return e;   // no expression: every row
    for (;;) {
        Term t;
        t.field = r.word();
        if (t.field.isEmpty() || t.field[0].isDigit()) r.fail("field name expected");
        const QString o = r.op();
        t.op = o == ">=" ? Op::Ge : o == "<=" ? Op::Le : o == "=" ? Op::Eq : o == "<>" ? Op::Ne : o == ">" ? Op::Gt : Op::Lt;
        r.literal(t.number, t.n, t.text);
        e.terms_.push_back(std::move(t));
        if (r.atEnd()) break;
        if (r.word().compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0) r.fail("AND expected");
    }
    return e;
}

void FilterExpression::bind(const std::function<int(const QString&)>& indexOf) {
    for (Term& t : terms_) {
        t.index = indexOf(t.field);
        if (t.index < 0) throw DataError(QString("Filter: field '%1' not found").arg(t.field));
    }
}

bool FilterExpression::matches(const std::function<Value(int)>& valueAt) const {
    for (const Term& t : terms_) {
        const Value v = valueAt(t.index);
        // Null fails even "<>".
        if (v.isNull()) return false;
        const int op = int(t.op);
        // Text order is reduced to a sign and compared with 0: 'A' against 'B' gives a negative
        // number, so "<" holds.
        if (t.number) {
            double d = 0;
            if (!v.tryDouble(d) || !compare(d, t.n, op)) return false;
        } else if (!compare(v.toString().compare(t.text), 0, op)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform::data
