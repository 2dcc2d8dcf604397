#pragma once
// A dataset's filter expression: comparisons of a field with a number or a quoted text,
// joined by AND, e.g. "QTD_ITENS_LEITOR >= 1 AND SITUACAO = 'A'". The operators are
// >=, <=, =, <>, > and <. A text that cannot be read raises; nothing is taken on a guess.

#include "Value.h"

#include <QString>

#include <functional>
#include <vector>

namespace platform::data {

class FilterExpression {
public:
    FilterExpression() = default;
    // Raises DataError naming what it could not read.
    static FilterExpression parse(const QString& text);

    bool empty() const { return terms_.empty(); }
    // Finds each field's index; raises DataError for a field the dataset lacks.
    void bind(const std::function<int(const QString& field)>& indexOf);
    // A null value or one of another kind than the term's never matches.
    bool matches(const std::function<Value(int index)>& valueAt) const;

private:
    enum class Op { Ge, Le, Eq, Ne, Gt, Lt };
    struct Term {
        QString field;
        Op op = Op::Eq;
        bool number = false;
        double n = 0;
        QString text;
        int index = -1;
    };
    std::vector<Term> terms_;
};

}  // namespace platform::data
