/*
 * Fills in elements for a band and looks after the list that owns them. The typed helpers go
 * through the Add template, which creates the element, sets its geometry and passes it to adopt;
 * they then set the type's own fields and return a reference for further changes.
 */
#include "Band.h"

#include <algorithm>

namespace platform::report {

// The list holds pointers, so references handed out earlier stay valid as it grows.
void Band::adopt(std::unique_ptr<Element> e) {
    e->band_ = this;
    elements_.push_back(std::move(e));
}

Label& Band::AddLabel(const QRectF& geometry, const QString& text) {
    Label& l = Add<Label>(geometry);
    l.Text = text;
    return l;
}

DataText& Band::AddDataText(const QRectF& geometry, const QString& fieldName) {
    DataText& d = Add<DataText>(geometry);
    d.FieldName = fieldName;
    return d;
}

Memo& Band::AddMemo(const QRectF& geometry, const QString& fieldName) {
    Memo& m = Add<Memo>(geometry);
    m.FieldName = fieldName;
    return m;
}

SystemVariable& Band::AddSystemVariable(const QRectF& geometry, SystemVariable::Kind kind) {
    SystemVariable& s = Add<SystemVariable>(geometry);
    s.Variable = kind;
    return s;
}

Aggregate& Band::AddAggregate(const QRectF& geometry, Aggregate::Function func, const QString& fieldName) {
    Aggregate& a = Add<Aggregate>(geometry);
    a.Func = func;
    a.FieldName = fieldName;
    return a;
}

CalcText& Band::AddCalcText(const QRectF& geometry, std::function<QString(const PrintContext&)> onGetText) {
    CalcText& c = Add<CalcText>(geometry);
    c.OnGetText = std::move(onGetText);
    return c;
}

Line& Band::AddLine(QPointF from, QPointF to, double width) {
    // A line may run leftwards or upwards: from x 50 to x 20 gives a rectangle at 20 with width
    // 30, while From and To keep the direction.
    Line& l = Add<Line>(QRectF(from, to).normalized());
    l.From = from;
    l.To = to;
    l.Width = width;
    return l;
}

Shape& Band::AddShape(const QRectF& geometry) { return Add<Shape>(geometry); }

Picture& Band::AddPicture(const QRectF& geometry) { return Add<Picture>(geometry); }

// With duplicate names the first added wins; null when none matches.
Element* Band::FindElement(const QString& name) const {
    for (const auto& e : elements_)
        if (e->Name == name) return e.get();
    return nullptr;
}

// Matches by address; a pointer the band does not own removes nothing.
void Band::Remove(Element* element) {
    std::erase_if(elements_, [&](const std::unique_ptr<Element>& e) { return e.get() == element; });
}

double Band::ContentRight() const {
    double right = 0;
    for (const auto& e : elements_) right = std::max(right, e->Geometry.right());
    return right;
}

}  // namespace platform::report
