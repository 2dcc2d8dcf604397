/*
 * Turns a report's bands and data into a Document of positioned items, and sends that document to
 * the preview, a PDF file or a printer. Generate() runs a LayoutEngine once or twice; the engine
 * walks the dataset, and for each band asks its hook, measures it, breaks the page if needed and
 * emits its items at the running height y_. Engine and report share state: the page number lives
 * in the report, and the aggregates are elements of its bands. That is why a run starts by
 * resetting both.
 */
#include "Report.h"

#include "PreviewHooks.h"
#include "PreviewWindow.h"
#include "ReportError.h"
#include "TextMetrics.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QPrinter>

#include <cmath>
#include <map>

namespace platform::report {

using platform::data::DataSet;
using platform::data::Value;

namespace {
// Tolerance in millimetres for comparing summed heights, so that a band which exactly fills the
// page is not pushed off it by rounding.
constexpr double kEps = 1e-6;
}

// Lays a report out into pages. One engine per pass.
class LayoutEngine {
public:
    // A knownPageCount of 0 means that the total is still unknown; texts needing it are then
    // filled in at the end of run().
    LayoutEngine(Report& r, int knownPageCount) : r_(r), knownPageCount_(knownPageCount) {}
    Document run();

private:
    // Tells when an aggregate goes back to zero: Page after the page footer, Group after the
    // group's footer, Sub before and after a run of its sub-report. Report totals are reset only
    // at the start of a pass.
    enum class Scope { Report, Page, Group, Sub };
    struct AggregateUse {
        Aggregate* element;
        Scope scope;
        const void* owner;      // the group or sub-report that resets it
    };
    struct PreparedText {
        TextElement* element;
        QStringList lines;
        double lineHeight = 0;
        bool deferred = false;  // resolved when emitted (system variables)
    };
    // A band measured but not yet placed. texts holds the visible text elements in the order of
    // the band's elements, and the emitting methods rely on that order to pair them up again.
    struct Prepared {
        Band* band = nullptr;
        PrintContext ctx;
        double height = 0;
        std::vector<PreparedText> texts;
        bool splittable = false;
    };
    // Points at a text item by page and item index, because pointers would dangle when the vectors
    // grow.
    struct PendingCount {
        int page;
        std::size_t item;
        SystemVariable* element;
        int pageNumber;
    };

    PrintContext context(DataSet* ds, int row) const {
        PrintContext c;
        c.report = &r_;
        c.dataSet = ds;
        c.row = row;
        c.pageNumber = r_.pageNumber_;
        c.pageCount = knownPageCount_;
        c.printed = r_.printed_;
        return c;
    }

    // Bands
    bool runHook(Band& b);
    Prepared prepare(Band& b, const PrintContext& ctx);
    void emitText(const Prepared& p, const PreparedText& t, double y0, double top, int from, int count);
    void emitOther(const Prepared& p, Element& e, double y0, double delta);
    void emitWhole(const Prepared& p, double y0);
    bool placeBody(Band* b, const PrintContext& ctx, double keepExtra = 0);
    void placeFixed(Band* b, const PrintContext& ctx);
    void placeSplit(Prepared& p);
    bool startsHere(const Prepared& p) const;

    // Pages
    void beginPage();
    void endPage(bool last);
    void newPage() { endPage(false); beginPage(); }
    // True while nothing has taken up height below the page's headers. Breaking such a page would
    // gain no room, so the placing methods test this first.
    bool fresh() const { return y_ <= bodyTop_ + kEps; }
    double limit() const { return footerTop_; }
    Page& page() { return doc_.pages.back(); }
    double left() const { return r_.Margins.left(); }

    // Data
    void collectAggregates();
    void accumulate(Scope scopeKind, const void* owner, DataSet* ds, int row);
    void reset(Scope scope, const void* owner);
    void runSubReport(SubReport& s);
    void printGroupHeaders(std::size_t from, int row, bool firstRecord);

    Report& r_;
    int knownPageCount_;
    Document doc_;
    double y_ = 0, bodyTop_ = 0, footerTop_ = 0;
    DataSet* ds_ = nullptr;
    int currentRow_ = -1;
    std::vector<bool> groupOpen_;
    std::vector<AggregateUse> aggregates_;
    std::vector<PendingCount> pending_;
};

// Visible is the starting value and the hook has the last word. Callers run this before prepare(),
// so that changes the hook makes to the band are measured too.
bool LayoutEngine::runHook(Band& b) {
    bool print = b.Visible;
    if (b.BeforePrint) b.BeforePrint(b, print);
    return print;
}

// Breaks the texts into lines and finds the height the band needs, without emitting anything, so
// that placeBody can still choose the page.
LayoutEngine::Prepared LayoutEngine::prepare(Band& b, const PrintContext& ctx) {
    Prepared p;
    p.band = &b;
    p.ctx = ctx;
    p.height = b.Height;
    for (const auto& e : b.Elements()) {
        if (!e->Visible) continue;
        auto* t = dynamic_cast<TextElement*>(e.get());
        if (!t) continue;
        PreparedText pt;
        pt.element = t;
        pt.lineHeight = TextMetrics::lineHeight(t->Font);
        // The page number may change between measuring and emitting, when the band moves to a new
        // page. Such texts are therefore resolved in emitText.
        if (dynamic_cast<SystemVariable*>(t)) {
            pt.deferred = true;
            p.texts.push_back(std::move(pt));
            continue;
        }
        const QString s = t->text(ctx);
        const double w = t->Geometry.width();
        if (t->WordWrap) {
            pt.lines = TextMetrics::wrap(t->Font, s, w);
        } else if (s.contains(QLatin1Char('\n'))) {
            for (const QString& line : s.split(QLatin1Char('\n'))) pt.lines << TextMetrics::fit(t->Font, line, w);
        } else {
            pt.lines = QStringList{TextMetrics::fit(t->Font, s, w)};
        }
        const double needed = pt.lines.size() * pt.lineHeight;
        // The space below the text is kept as the text grows. In a band 10 high, a text from 2 to
        // 7 leaves 3 below; with four lines of 4 the band becomes 2 + 16 + 3 = 21 high.
        if (t->Stretch) {
            const double below = std::max(0.0, b.Height - t->Geometry.bottom());
            p.height = std::max(p.height, t->Geometry.top() + needed + below);
            p.splittable = p.splittable || pt.lines.size() > 1;
        } else if (needed > t->Geometry.height() + kEps && pt.lines.size() > 1) {
            // A text that may not stretch loses the lines that do not fit, but keeps at least one.
            // With a height of 9 and lines of 4, three lines are cut to two.
            int fits = std::max(1, int(std::floor(t->Geometry.height() / pt.lineHeight + kEps)));
            pt.lines = pt.lines.mid(0, fits);
        }
        p.texts.push_back(std::move(pt));
    }
    return p;
}

// Emits count lines starting at from; a from above 0 marks the continuation of a split text. y0 is
// the top of the band part and top the offset of the text within it.
void LayoutEngine::emitText(const Prepared& p, const PreparedText& pt, double y0, double top, int from, int count) {
    TextElement& t = *pt.element;
    const QRectF& g = t.Geometry;
    TextItem item;
    item.font = t.Font;
    item.align = t.Alignment & Qt::AlignHorizontal_Mask;
    item.lineHeight = pt.lineHeight;
    bool recordCount = false;
    if (pt.deferred) {
        PrintContext ctx = p.ctx;
        // The context was taken when the band was measured; the number must be that of the page it
        // lands on.
        ctx.pageNumber = r_.pageNumber_;
        auto* sv = static_cast<SystemVariable*>(&t);
        recordCount = sv->needsPageCount() && knownPageCount_ <= 0;
        item.lines = QStringList{TextMetrics::fit(t.Font, sv->text(ctx), g.width())};
    } else {
        item.lines = pt.lines.mid(from, count);
    }
    const double contentHeight = item.lines.size() * pt.lineHeight;
    double boxHeight = t.Stretch ? std::max(g.height(), contentHeight) : g.height();
    // A continued part gets a box just as high as its lines, so neither the background nor the
    // vertical alignment uses the designed height again.
    if (from > 0) boxHeight = contentHeight;
    double offset = 0;
    if (contentHeight < boxHeight) {
        if (t.Alignment & Qt::AlignBottom) offset = boxHeight - contentHeight;
        else if (t.Alignment & Qt::AlignVCenter) offset = (boxHeight - contentHeight) / 2;
    }
    const QRectF box(left() + g.left(), y0 + top, g.width(), boxHeight);
    // Goes in before the text, so that the text is painted over it, and before the early return
    // below, so that an empty text still shows its background.
    if (t.Background.alpha() > 0) {
        RectItem bg;
        bg.rect = box;
        bg.penWidth = 0;
        bg.pen = Qt::transparent;
        bg.fill = t.Background;
        page().items.emplace_back(bg);
    }
    if (item.lines.isEmpty() || (item.lines.size() == 1 && item.lines[0].isEmpty())) return;
    item.rect = QRectF(box.left(), box.top() + offset, box.width(), contentHeight);
    // The item is appended right after this, so the present size of the list is its index.
    if (recordCount)
        pending_.push_back({doc_.pageCount() - 1, page().items.size(), static_cast<SystemVariable*>(&t),
                            r_.pageNumber_});
    page().items.emplace_back(std::move(item));
}

void LayoutEngine::emitOther(const Prepared& p, Element& e, double y0, double delta) {
    const QPointF origin(left(), y0);
    if (auto* l = dynamic_cast<Line*>(&e)) {
        LineItem item;
        item.p1 = origin + l->From;
        item.p2 = origin + l->To;
        // The lower end moves down by the growth of the band while the upper end stays, whichever
        // way the line was drawn.
        if (l->StretchWithBand && delta > 0) (item.p1.y() > item.p2.y() ? item.p1 : item.p2).ry() += delta;
        item.width = l->Width;
        item.color = l->Color;
        page().items.emplace_back(item);
    } else if (auto* s = dynamic_cast<Shape*>(&e)) {
        RectItem item;
        item.rect = s->Geometry.translated(origin);
        if (s->StretchWithBand && delta > 0) item.rect.setHeight(item.rect.height() + delta);
        item.penWidth = s->PenWidth;
        item.pen = s->PenColor;
        item.fill = s->Fill;
        item.radius = s->Radius;
        page().items.emplace_back(item);
    } else if (auto* pic = dynamic_cast<Picture*>(&e)) {
        QImage img = pic->image(p.ctx);
        if (img.isNull()) return;
        ImageItem item;
        item.rect = pic->target(pic->Geometry.translated(origin), img);
        item.image = std::move(img);
        page().items.emplace_back(std::move(item));
    }
}

// Walks elements and prepared texts side by side; ti advances only on a match. Visibility and
// element order must therefore not change between prepare() and this call. Items come out in
// element order.
void LayoutEngine::emitWhole(const Prepared& p, double y0) {
    const double delta = p.height - p.band->Height;
    std::size_t ti = 0;
    for (const auto& e : p.band->Elements()) {
        if (!e->Visible) continue;
        if (ti < p.texts.size() && p.texts[ti].element == e.get()) {
            const PreparedText& pt = p.texts[ti++];
            emitText(p, pt, y0, e->Geometry.top(), 0, int(pt.lines.size()));
        } else {
            emitOther(p, *e, y0, delta);
        }
    }
}

// Places a page header, title or column header at y_ without checking the room left. It must not
// break the page, since beginPage calls it.
void LayoutEngine::placeFixed(Band* b, const PrintContext& ctx) {
    if (!b || b->IsEmpty() || !runHook(*b)) return;
    Prepared p = prepare(*b, ctx);
    emitWhole(p, y_);
    y_ += p.height;
}

// Places a band in the body, breaking the page first when it does not fit. keepExtra is room that
// must remain below it, so that a header is not left alone: with the limit at 270, y_ at 255, a
// height of 8 and 10 extra, 273 is too much and the band moves on. The extra is not itself used
// up.
bool LayoutEngine::placeBody(Band* b, const PrintContext& ctx, double keepExtra) {
    if (!b || b->IsEmpty() || !runHook(*b)) return false;
    Prepared p = prepare(*b, ctx);
    // A band that no page can hold starts where it is and goes on over the next pages.
    const bool overPages = p.splittable && p.height > footerTop_ - bodyTop_ + kEps;
    // Without the fresh() test, a band too tall for an empty page would only leave blank pages
    // behind it.
    if (!overPages && y_ + p.height + keepExtra > limit() + kEps && !fresh()) newPage();
    if (y_ + p.height > limit() + kEps && p.splittable) {
        // Starting here is pointless if not even the first lines fit; a fresh page is taken as it
        // is, since another would offer no more room.
        if (!fresh() && !startsHere(p)) newPage();
        placeSplit(p);
    } else {
        emitWhole(p, y_);
        y_ += p.height;
    }
    return true;
}

// The band's own height and the first line of each stretching text fit in what is left.
bool LayoutEngine::startsHere(const Prepared& p) const {
    const double room = limit() - y_;
    if (p.band->Height > room + kEps) return false;
    for (const PreparedText& t : p.texts)
        if (t.element->Stretch && !t.lines.isEmpty() && t.element->Geometry.top() + t.lineHeight > room + kEps)
            return false;
    return true;
}

// A band taller than the room left on a fresh page: its stretching texts go on over as
// many pages as they need; everything else prints with the first part.
void LayoutEngine::placeSplit(Prepared& p) {
    // For each prepared text, the index of its first line not yet placed.
    std::vector<int> next(p.texts.size(), 0);
    bool first = true;
    for (;;) {
        const double room = limit() - y_;
        // The first part takes the band's own height, as far as there is room, even if its texts
        // are shorter; later parts are as high as their longest text.
        double partHeight = first ? std::min(room, p.band->Height) : 0;
        bool remaining = false;
        std::size_t ti = 0;
        for (const auto& e : p.band->Elements()) {
            if (!e->Visible) continue;
            const bool isText = ti < p.texts.size() && p.texts[ti].element == e.get();
            if (!isText) {
                if (first) emitOther(p, *e, y_, 0);
                continue;
            }
            const std::size_t index = ti++;
            const PreparedText& pt = p.texts[index];
            if (!pt.element->Stretch) {
                if (first) emitText(p, pt, y_, e->Geometry.top(), 0, int(pt.lines.size()));
                continue;
            }
            const double top = first ? e->Geometry.top() : 0;
            const int unplaced = int(pt.lines.size()) - next[index];
            // With 40 left, a top of 2 and lines of 5, 38 / 5 gives 7 lines. Of 20 lines, 13 then
            // go on to the next page, where they start at the top of the body.
            int fits = int(std::floor((room - top) / pt.lineHeight + kEps));
            if (!first && fits < 1) fits = 1;   // a line always moves on, however small the page
            const int take = std::clamp(fits, 0, unplaced);
            // A stretching text without lines is still emitted once, for the sake of its
            // background.
            if (take > 0 || (first && unplaced == 0)) emitText(p, pt, y_, top, next[index], take);
            next[index] += take;
            partHeight = std::max(partHeight, top + take * pt.lineHeight);
            if (next[index] < int(pt.lines.size())) remaining = true;
        }
        y_ += partHeight;
        if (!remaining) break;
        // Closes this page with its footer and prints the headers of the next, which sets y_ anew
        // for the following part.
        newPage();
        first = false;
    }
}

// Opens a page and prints, from the top, page header, title on page 1, column header and the
// headers of open groups that ask to be repeated. The page number is raised first because the
// headers may show it.
void LayoutEngine::beginPage() {
    doc_.pages.emplace_back();
    ++r_.pageNumber_;
    y_ = r_.Margins.top();
    Band* footer = r_.pageFooter_.get();
    // The body ends where the footer's designed height begins: 297 high, with a bottom margin of
    // 10 and a footer of 12, gives 275. The room stays reserved even on a page where the footer is
    // not printed.
    footerTop_ = r_.Page.sizeMm.height() - r_.Margins.bottom() - (footer && !footer->IsEmpty() ? footer->Height : 0);
    bodyTop_ = -1;   // headers never break the page
    const PrintContext ctx = context(ds_, currentRow_);
    if (r_.pageNumber_ > 1 || r_.PageHeaderOnFirstPage) placeFixed(r_.pageHeader_.get(), ctx);
    if (r_.pageNumber_ == 1) placeFixed(r_.title_.get(), ctx);
    placeFixed(r_.columnHeader_.get(), ctx);
    for (std::size_t g = 0; g < r_.groups_.size(); ++g)
        if (groupOpen_[g] && r_.groups_[g]->ReprintHeaderOnNewPage) placeFixed(&r_.groups_[g]->Header, ctx);
    bodyTop_ = y_;
}

// The footer goes to its reserved place and not to y_, so it stands at the same height on a short
// page. Page totals are reset only after it has shown them.
void LayoutEngine::endPage(bool last) {
    if (!last || r_.PageFooterOnLastPage) {
        Band* footer = r_.pageFooter_.get();
        if (footer && !footer->IsEmpty() && runHook(*footer)) {
            Prepared p = prepare(*footer, context(ds_, currentRow_));
            emitWhole(p, footerTop_);
        }
    }
    reset(Scope::Page, nullptr);
}

// Lists the aggregates by the band they sit in, which decides their scope, and resets them. The
// reset matters in a second pass, which uses the same elements as the first.
void LayoutEngine::collectAggregates() {
    aggregates_.clear();
    auto add = [&](Band* b, Scope scope, const void* owner) {
        if (!b) return;
        for (const auto& e : b->Elements())
            if (auto* a = dynamic_cast<Aggregate*>(e.get())) {
                a->reset();
                aggregates_.push_back({a, scope, owner});
            }
    };
    add(r_.title_.get(), Scope::Report, nullptr);
    add(r_.columnHeader_.get(), Scope::Report, nullptr);
    add(r_.detail_.get(), Scope::Report, nullptr);
    add(r_.summary_.get(), Scope::Report, nullptr);
    add(r_.pageHeader_.get(), Scope::Page, nullptr);
    add(r_.pageFooter_.get(), Scope::Page, nullptr);
    for (const auto& g : r_.groups_) {
        add(&g->Header, Scope::Group, g.get());
        add(&g->Footer, Scope::Group, g.get());
    }
    for (const auto& s : r_.subReports_) {
        add(&s->Header, Scope::Sub, s.get());
        add(&s->Detail, Scope::Sub, s.get());
        add(&s->Footer, Scope::Sub, s.get());
    }
}

// A main record feeds the report, page and group aggregates alike; they differ only in when they
// are reset. A sub-report's record feeds just the aggregates of that sub-report.
void LayoutEngine::accumulate(Scope kind, const void* owner, DataSet* ds, int row) {
    const PrintContext ctx = context(ds, row);
    for (const AggregateUse& a : aggregates_) {
        const bool sub = a.scope == Scope::Sub;
        if ((kind == Scope::Sub) == sub && (!sub || a.owner == owner)) a.element->add(ctx);
    }
}

// A null owner resets the whole scope; otherwise only the aggregates of that group or sub-report.
void LayoutEngine::reset(Scope scope, const void* owner) {
    for (const AggregateUse& a : aggregates_)
        if (a.scope == scope && (owner == nullptr || a.owner == owner)) a.element->reset();
}

// Data is read after the hook has run, so the hook may still set it. The dataset is opened if
// needed and walked from its first record; its cursor is left at the end.
void LayoutEngine::runSubReport(SubReport& s) {
    if (s.BeforePrint) s.BeforePrint(s);
    DataSet* d = s.Data;
    if (!d) return;
    if (!d->Active()) d->Open();
    d->First();
    const bool empty = d->Eof();
    if (empty && !s.PrintIfEmpty) return;
    reset(Scope::Sub, &s);
    // The header asks for the room of one detail band, unless there is no detail to follow. Row -1
    // stands for no record.
    placeBody(&s.Header, context(d, empty ? -1 : d->CurrentRow()), empty ? 0 : s.Detail.Height);
    int last = -1;
    for (; !d->Eof(); d->Next()) {
        last = d->CurrentRow();
        placeBody(&s.Detail, context(d, last));
        accumulate(Scope::Sub, &s, d, last);
    }
    placeBody(&s.Footer, context(d, last));
    reset(Scope::Sub, &s);
}

// Opens the groups from level from inwards. StartNewPage is ignored for the first record, which
// already has a new page, and on a page whose body is still empty.
void LayoutEngine::printGroupHeaders(std::size_t from, int row, bool firstRecord) {
    const double detailHeight = r_.detail_ ? r_.detail_->Height : 0;
    for (std::size_t g = from; g < r_.groups_.size(); ++g) {
        Group& group = *r_.groups_[g];
        if (group.StartNewPage && !firstRecord && !fresh()) newPage();
        groupOpen_[g] = true;
        placeBody(&group.Header, context(ds_, row), group.KeepWithFirstDetail ? detailHeight : 0);
    }
}

// One pass: walks the data, closing and opening groups as their keys change, then fills in page
// counts that were unknown. An empty dataset without PrintIfEmpty gives a document with no pages.
Document LayoutEngine::run() {
    r_.pageNumber_ = 0;
    r_.pageCount_ = knownPageCount_;
    doc_.title = r_.Title;
    doc_.format = r_.Page;
    ds_ = r_.data_;
    groupOpen_.assign(r_.groups_.size(), false);
    collectAggregates();

    if (ds_ && !ds_->Active()) ds_->Open();
    platform::data::Bookmark mark;
    if (ds_ && !ds_->IsEmpty()) mark = ds_->GetBookmark();
    // The walk moves the dataset's own cursor: the grids bound to it are told nothing
    // until it is back where it was.
    if (ds_) ds_->DisableControls();
    // A destructor does this so that it also happens on the early return and when a hook or the
    // data throws. Failure to find the old record is swallowed, since an exception leaving a
    // destructor would end the program; EnableControls stands outside the try so that it still
    // balances DisableControls.
    struct Restore {
        DataSet* ds;
        platform::data::Bookmark mark;
        ~Restore() {
            if (!ds) return;
            try {
                if (ds->Active() && mark.valid() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
            } catch (...) {
            }
            ds->EnableControls();
        }
    } restore{ds_, mark};

    if (ds_) ds_->First();
    const bool empty = ds_ && ds_->Eof();
    if (empty && !r_.PrintIfEmpty) return doc_;

    currentRow_ = ds_ && !empty ? ds_->CurrentRow() : -1;
    // Comes after First(), so that the title and headers of page 1 see the first record.
    beginPage();
    int prevRow = -1;
    std::vector<Value> keys(r_.groups_.size());
    if (ds_) {
        std::vector<Value> newKeys(r_.groups_.size());
        for (; !ds_->Eof(); ds_->Next()) {
            const int row = ds_->CurrentRow();
            for (std::size_t g = 0; g < r_.groups_.size(); ++g) newKeys[g] = r_.groups_[g]->key(*ds_);
            // The outermost group whose key changed; the number of groups means none did. With
            // groups state and city, a new city in the same state gives 1 and reopens the city
            // alone, while a new state gives 0 and reopens both, even if the city has the same
            // name.
            std::size_t level = r_.groups_.size();
            if (prevRow < 0) {
                level = 0;
            } else {
                for (std::size_t g = 0; g < r_.groups_.size(); ++g)
                    if (!(newKeys[g] == keys[g])) {
                        level = g;
                        break;
                    }
            }
            if (prevRow >= 0 && level < r_.groups_.size()) {
                // Footers close from the innermost group outwards and get the previous record, the
                // last one of the group. currentRow_ changes only after them, so a page break here
                // still prints its headers and footer for that record.
                for (std::size_t g = r_.groups_.size(); g-- > level;) {
                    placeBody(&r_.groups_[g]->Footer, context(ds_, prevRow));
                    groupOpen_[g] = false;
                    reset(Scope::Group, r_.groups_[g].get());
                }
            }
            keys = newKeys;
            currentRow_ = row;
            if (level < r_.groups_.size()) printGroupHeaders(level, row, prevRow < 0);
            placeBody(r_.detail_.get(), context(ds_, row));
            // Counted after the detail is placed: if the detail breaks the page, the footer of the
            // page before must not include this record.
            accumulate(Scope::Report, nullptr, ds_, row);
            for (const auto& s : r_.subReports_) runSubReport(*s);
            prevRow = row;
        }
        // The last groups have no following key change to close them, so they are closed here.
        for (std::size_t g = r_.groups_.size(); g-- > 0;) {
            if (!groupOpen_[g]) continue;
            placeBody(&r_.groups_[g]->Footer, context(ds_, prevRow));
            groupOpen_[g] = false;
            reset(Scope::Group, r_.groups_[g].get());
        }
    } else {
        // Without a dataset the detail prints once, for a report made of fixed content and
        // sub-reports; groups are not opened.
        placeBody(r_.detail_.get(), context(nullptr, -1));
        for (const auto& s : r_.subReports_) runSubReport(*s);
    }
    // The summary and the last footer refer to the last record printed, or to -1 if there was
    // none.
    currentRow_ = prevRow;
    placeBody(r_.summary_.get(), context(ds_, prevRow));
    endPage(true);

    const int total = doc_.pageCount();
    // The total is known only now. The item keeps its rectangle and alignment, so just the text is
    // replaced and fitted to the width again. When the count was known beforehand, this list is
    // empty.
    for (const PendingCount& pc : pending_) {
        PrintContext ctx = context(ds_, -1);
        ctx.pageNumber = pc.pageNumber;
        ctx.pageCount = total;
        auto& item = std::get<TextItem>(doc_.pages[pc.page].items[pc.item]);
        item.lines = QStringList{TextMetrics::fit(item.font, pc.element->text(ctx), item.rect.width())};
    }
    r_.pageCount_ = total;
    return doc_;
}

// Report

Report::Report() = default;
Report::~Report() = default;

Group& Report::AddGroup(const QString& fieldName) {
    Group& g = AddGroup([fieldName](DataSet& ds) { return ds.FieldByName(fieldName).value(); });
    g.Name = fieldName;
    return g;
}

// Groups nest in the order they are added, the first being the outermost. Each is held by its own
// pointer, so the returned reference stays valid when more are added.
Group& Report::AddGroup(Group::Key key) {
    groups_.push_back(std::make_unique<Group>(std::move(key)));
    return *groups_.back();
}

SubReport& Report::AddSubReport(DataSet* data) {
    subReports_.push_back(std::make_unique<SubReport>(data));
    return *subReports_.back();
}

// Skips bands that were never created. Group footers come in reverse order, as they print, and
// FindElement returns the first match in this sequence.
std::vector<Band*> Report::AllBands() const {
    std::vector<Band*> out;
    auto add = [&](Band* b) {
        if (b) out.push_back(b);
    };
    add(title_.get());
    add(pageHeader_.get());
    add(columnHeader_.get());
    for (const auto& g : groups_) add(&g->Header);
    add(detail_.get());
    for (const auto& s : subReports_) {
        add(&s->Header);
        add(&s->Detail);
        add(&s->Footer);
    }
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) add(&(*it)->Footer);
    add(summary_.get());
    add(pageFooter_.get());
    return out;
}

Element* Report::FindElement(const QString& name) const {
    for (Band* b : AllBands())
        if (Element* e = b->FindElement(name)) return e;
    return nullptr;
}

// The print time is fixed before the passes, so both show the same one. With TwoPass the first
// document serves only to count pages, and texts see the total from the start of the second; the
// data is walked and the band hooks run twice.
Document Report::Generate() {
    printed_ = fixedPrinted_.isValid() ? fixedPrinted_ : QDateTime::currentDateTime();
    if (BeforePrint) BeforePrint(*this);
    Document doc;
    if (TwoPass) {
        const int count = LayoutEngine(*this, 0).run().pageCount();
        doc = LayoutEngine(*this, count).run();
    } else {
        doc = LayoutEngine(*this, 0).run();
    }
    if (AfterPrint) AfterPrint(*this);
    return doc;
}

bool Report::ExportPdf(const QString& path) { return writePdf(Generate(), path); }

bool Report::PrintTo(const PrintOptions& options) { return printDocument(Generate(), options); }

int Report::Preview(QWidget* parent) {
    auto doc = std::make_shared<Document>(Generate());
    if (doc->isEmpty()) return QDialog::Rejected;   // nothing to show
    PreviewWindow window(doc, parent);
    return PreviewHooks::showModal(window);
}

// Returns true for the screen once the preview closes, whatever its result, and false when there
// were no pages to show.
bool Report::Print(QWidget* parent) {
    switch (Device) {
    case DeviceType::Screen: {
        auto doc = std::make_shared<Document>(Generate());
        if (doc->isEmpty()) return false;
        PreviewWindow window(doc, parent);
        PreviewHooks::showModal(window);
        return true;
    }
    case DeviceType::PdfFile:
        if (PdfFileName.isEmpty()) throw ReportError(QStringLiteral("O relatório não tem o nome do arquivo PDF a gravar."));
        return ExportPdf(PdfFileName);
    case DeviceType::Printer:
        if (ShowPrintDialog) {
            QPrinter printer(QPrinter::HighResolution);
            if (!PrinterName.isEmpty()) printer.setPrinterName(PrinterName);
            printer.setCopyCount(std::max(1, Copies));
            // The dialog comes before Generate(), so cancelling it costs no layout and runs none
            // of the report's hooks.
            if (!PreviewHooks::choosePrinter(printer, parent)) return false;
            return printDocument(Generate(), printer);
        }
        return PrintTo(PrintOptions{PrinterName, Copies, Title, QString()});
    }
    return false;
}

}  // namespace platform::report
