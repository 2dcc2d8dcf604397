/*
 * Edits a report template on screen: a canvas draws its bands one below the other and turns mouse
 * drags into changes, while a panel of boxes and buttons edits the same selection. Both work on
 * the designer's own copy, t_, and on the pair band_ and element_, where -1 means nothing
 * selected. Geometry changes from either side pass through setters that round and limit them
 * before storing. Changes end in touched(), which resizes and repaints the canvas and emits
 * changed(). showSelection() carries values back to the panel, with updating_ set so that filling
 * the boxes is not taken for an edit. Measures are columns and lines in text mode and millimetres
 * otherwise.
 */
#include "LayoutDesigner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

// These sizes are screen pixels and do not scale with sx() and sy().
constexpr int kFaixa = 18;      // the band's caption strip
constexpr int kMargem = 8;      // left of the bands
constexpr int kAlca = 7;        // the resize handle at an element's bottom right corner

constexpr int kBorda = 4;       // the band's bottom edge the mouse resizes it by

// The band kinds in the order the add box offers them.
const std::vector<std::pair<QString, QString>>& tiposBanda()
{
    // Each pair holds the kind stored in the template and the caption shown for it. Being static,
    // the list outlives the call, so the returned reference stays valid.
    static const std::vector<std::pair<QString, QString>> tipos{{QStringLiteral("cabecalho"), QStringLiteral("Cabeçalho")},
                                                                {QStringLiteral("detalhe"), QStringLiteral("Detalhe")},
                                                                {QStringLiteral("itens"), QStringLiteral("Itens")},
                                                                {QStringLiteral("sumario"), QStringLiteral("Sumário")},
                                                                {QStringLiteral("rodape"), QStringLiteral("Rodapé")}};
    return tipos;
}

QString nomeBanda(const TemplateBand& b)
{
    // A kind that is not in the table is shown by its stored code.
    QString n = b.kind;
    for (const auto& [tipo, nome] : tiposBanda())
        if (tipo == b.kind) n = nome;
    if (!b.pipeline.isEmpty()) n += QStringLiteral(" (") + b.pipeline + QLatin1Char(')');
    return n;
}

QString rotuloElemento(const TemplateElement& e)
{
    // There is no record at design time, so a field shows its name in brackets, which also sets it
    // apart from fixed text.
    if (e.kind == QLatin1String("campo")) return QLatin1Char('[') + e.field + QLatin1Char(']');
    if (e.kind == QLatin1String("pagina")) return QStringLiteral("[página]");
    return e.text;
}

}  // namespace

// The drawing of the bands and the mouse that moves and resizes their elements.
class LayoutCanvas : public QWidget {
public:
    // The canvas reads the template and the selection from the designer at every use; its own
    // members describe only the drag in progress.
    explicit LayoutCanvas(LayoutDesigner* d) : QWidget(d), d_(d)
    {
        setObjectName(QStringLiteral("canvas"));
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
        setPalette(p);
    }

    // Pixels per unit across, and below it per unit down: a text cell is 8 x 16 pixels, a
    // millimetre is 3 x 3.
    double sx() const { return d_->textMode() ? 8.0 : 3.0; }
    double sy() const { return d_->textMode() ? 16.0 : 3.0; }
    // The width between the margins, in columns or millimetres: a 210 mm page with 10 mm margins
    // gives 190, drawn 570 pixels wide.
    double larguraUtil() const
    {
        const ReportTemplate& t = d_->t_;
        return d_->textMode() ? t.columns : t.pageMm.width() - t.marginsMm.left() - t.marginsMm.right();
    }
    // The origin of column 1 of a text band.
    double origemX() const { return d_->textMode() ? 1.0 : 0.0; }

    // The top of the band's body, below its caption strip. With two bands of 10 mm the second
    // starts at 18 + 30 + 18 = 66 pixels. The band count itself is a valid argument, which
    // sizeHint() uses to get past the last band.
    int topoBanda(int i) const
    {
        int y = 0;
        for (int j = 0; j < i; ++j) y += kFaixa + alturaBanda(j);
        return y + kFaixa;
    }
    // The floor of 4 pixels keeps a very low band visible: 1 mm would be 3 pixels and is drawn as
    // 4. Painting, hit testing and stacking share this value, so they agree.
    int alturaBanda(int i) const { return std::max(4, int(std::lround(d_->t_.bands[std::size_t(i)].height * sy()))); }

    // Maps an element to canvas pixels; both indices must name an existing element. Painting and
    // hit testing both rely on it, so what is seen is what can be grabbed.
    QRect retangulo(int b, int e) const
    {
        const TemplateElement& el = d_->t_.bands[std::size_t(b)].elements[std::size_t(e)];
        const QRectF& g = el.geometry;
        // In text mode a height of 0 stands for one line, so it is drawn a full line high.
        const double altura = d_->textMode() ? std::max(1.0, g.height()) : g.height();
        // Text columns start at 1, so column 5 lands at 8 + 4 * 8 = 40 pixels. The minimum of
        // kAlca leaves a flat line enough area to be clicked and to hold the resize handle.
        return QRect(kMargem + int(std::lround((g.x() - origemX()) * sx())), topoBanda(b) + int(std::lround(g.y() * sy())),
                     std::max(kAlca, int(std::lround(g.width() * sx()))), std::max(kAlca, int(std::lround(altura * sy()))));
    }

    // The scroll area does not size the canvas, so the designer applies this size itself after a
    // template is loaded or changed.
    QSize sizeHint() const override
    {
        const int bandas = int(d_->t_.bands.size());
        return {kMargem * 2 + int(std::lround(larguraUtil() * sx())), topoBanda(bandas) + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int largura = int(std::lround(larguraUtil() * sx()));
        QFont f = font();
        f.setPointSize(8);
        p.setFont(f);
        for (int b = 0; b < int(d_->t_.bands.size()); ++b) {
            const TemplateBand& banda = d_->t_.bands[std::size_t(b)];
            const int topo = topoBanda(b);
            const QRect faixa(kMargem, topo - kFaixa, largura, kFaixa);
            p.fillRect(faixa, b == d_->band_ ? QColor(0xB8, 0xCF, 0xEA) : QColor(0xC8, 0xC8, 0xC8));
            p.setPen(Qt::black);
            p.drawText(faixa.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, nomeBanda(banda));
            p.fillRect(QRect(kMargem, topo, largura, alturaBanda(b)), Qt::white);
            // Elements are painted in list order, so later ones cover earlier ones; the hit test
            // walks the list backwards to match.
            for (int e = 0; e < int(banda.elements.size()); ++e) {
                const TemplateElement& el = banda.elements[std::size_t(e)];
                const QRect r = retangulo(b, e);
                const bool escolhido = b == d_->band_ && e == d_->element_;
                if (el.kind == QLatin1String("linha")) {
                    p.setPen(QPen(Qt::black, 1));
                    // The longer side decides the direction; with equal sides the line is drawn
                    // horizontally.
                    if (el.geometry.height() > el.geometry.width()) p.drawLine(r.topLeft(), r.bottomLeft());
                    else p.drawLine(r.topLeft(), r.topRight());
                } else {
                    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DotLine));
                    // A one-pixel pen draws one pixel beyond the given width and height, hence the
                    // -1 on both.
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                    p.setPen(el.kind == QLatin1String("campo") ? QColor(0x10, 0x30, 0x90) : Qt::black);
                    QFont fe = f;
                    fe.setBold(el.bold);
                    // The page preview shrinks fonts to 90 percent within 5 to 40 points, so 9
                    // points show as 8.1. Text mode keeps the canvas font size, since its cells
                    // are fixed.
                    if (!d_->textMode()) fe.setPointSizeF(std::clamp(el.fontSize * 0.9, 5.0, 40.0));
                    p.setFont(fe);
                    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, rotuloElemento(el));
                    // Put back the common font, or the next band's caption would be drawn in this
                    // element's font.
                    p.setFont(f);
                }
                if (escolhido) {
                    p.setPen(QPen(QColor(0x20, 0x60, 0xD0), 1));
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                    // QRect::right() and bottom() are the last pixels inside the rectangle, so the
                    // + 1 makes the handle end exactly at the corner.
                    p.fillRect(QRect(r.right() - kAlca + 1, r.bottom() - kAlca + 1, kAlca, kAlca), QColor(0x20, 0x60, 0xD0));
                }
            }
        }
    }

    // Tries targets from the smallest to the largest: elements, then the bottom edges of bands,
    // then whole bands. Only the first two start a drag.
    void mousePressEvent(QMouseEvent* ev) override
    {
        if (ev->button() != Qt::LeftButton) return;
        const QPoint pos = ev->position().toPoint();
        arrasto_ = Nenhum;
        for (int b = 0; b < int(d_->t_.bands.size()); ++b) {
            const auto& els = d_->t_.bands[std::size_t(b)].elements;
            // From last to first, so that of overlapping elements the one drawn on top is taken.
            for (int e = int(els.size()) - 1; e >= 0; --e) {
                const QRect r = retangulo(b, e);
                // Two pixels of tolerance around the element make thin ones easier to hit.
                if (!r.adjusted(-2, -2, 2, 2).contains(pos)) continue;
                d_->select(b, e);
                // The grab area reaches 2 pixels past the corner, the same tolerance as the
                // element itself.
                const QRect alca(r.right() - kAlca, r.bottom() - kAlca, kAlca + 3, kAlca + 3);
                arrasto_ = alca.contains(pos) ? Tamanho : Posicao;
                inicio_ = pos;
                original_ = els[std::size_t(e)].geometry;
                return;
            }
        }
        // Off the elements, the bottom edge of a band resizes it and anywhere else selects it.
        for (int b = 0; b < int(d_->t_.bands.size()); ++b) {
            const int base = topoBanda(b) + alturaBanda(b);
            // The zone also covers the first pixels of the next band's caption strip, so this test
            // has to come before the plain selection below. The horizontal position does not
            // matter.
            if (std::abs(pos.y() - base) <= kBorda) {
                d_->select(b, -1);
                arrasto_ = Banda;
                inicio_ = pos;
                alturaOriginal_ = d_->t_.bands[std::size_t(b)].height;
                return;
            }
        }
        for (int b = 0; b < int(d_->t_.bands.size()); ++b) {
            // The caption strip counts as part of its band.
            if (pos.y() >= topoBanda(b) - kFaixa && pos.y() < topoBanda(b) + alturaBanda(b)) {
                d_->select(b, -1);
                return;
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* ev) override
    {
        if (arrasto_ == Banda) {
            // In text mode 30 pixels down are 1.875 lines, which setBandHeight() rounds to 2 more
            // lines on a band of whole lines.
            d_->setBandHeight(d_->band_, alturaOriginal_ + (ev->position().y() - inicio_.y()) / sy());
            return;
        }
        // Mouse tracking is on, so moves arrive with no button held; those must not change
        // anything.
        if (arrasto_ == Nenhum || d_->element_ < 0) return;
        const QPointF delta = ev->position() - QPointF(inicio_);
        // Each move starts again from the geometry at the press. Adding to the current, already
        // rounded geometry would lose movements smaller than one step.
        QRectF g = original_;
        const double dx = delta.x() / sx(), dy = delta.y() / sy();
        if (arrasto_ == Posicao) g.translate(dx, dy);
        else g.setSize(QSizeF(original_.width() + dx, original_.height() + dy));
        d_->setElementGeometry(d_->band_, d_->element_, g);
    }

    void mouseReleaseEvent(QMouseEvent* ev) override
    {
        // Applies the release position too, before the drag state is cleared.
        if (arrasto_ != Nenhum) mouseMoveEvent(ev);
        arrasto_ = Nenhum;
    }

private:
    // What the drag changes: nothing, an element's position, an element's size or a band's height.
    enum Arrasto { Nenhum, Posicao, Tamanho, Banda };
    LayoutDesigner* d_;
    Arrasto arrasto_ = Nenhum;
    // The mouse position, element geometry and band height at the press; drags are measured from
    // them.
    QPoint inicio_;
    QRectF original_;
    double alturaOriginal_ = 0;
};

LayoutDesigner::LayoutDesigner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LayoutDesigner"));
    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    // Each call appends to the toolbar, so the order of the calls is the order on screen.
    const auto botao = [&](const char* nome, const QString& texto) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barra->addWidget(b);
        return b;
    };
    btnTexto = botao("btnTexto", QStringLiteral("Texto"));
    btnCampo = botao("btnCampo", QStringLiteral("Campo"));
    btnLinha = botao("btnLinha", QStringLiteral("Linha"));
    btnExcluir = botao("btnExcluir", QStringLiteral("Excluir"));
    barra->addSpacing(16);
    cbTipoBanda = new QComboBox(this);
    cbTipoBanda->setObjectName(QStringLiteral("cbTipoBanda"));
    // The caption is shown and the kind travels as item data, which the new-band button reads
    // back.
    for (const auto& [tipo, nome] : tiposBanda()) cbTipoBanda->addItem(nome, tipo);
    barra->addWidget(cbTipoBanda);
    btnNovaBanda = botao("btnNovaBanda", QStringLiteral("Nova banda"));
    btnExcluirBanda = botao("btnExcluirBanda", QStringLiteral("Excluir banda"));
    barra->addSpacing(16);
    btnVisualizar = botao("btnVisualizar", QStringLiteral("Visualizar"));
    barra->addStretch();
    raiz->addLayout(barra);

    auto* corpo = new QHBoxLayout;
    canvas_ = new LayoutCanvas(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(false);
    corpo->addWidget(scroll_, 1);

    auto* painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("pnlPropriedades"));
    auto* form = new QFormLayout(painel);
    lblSelecao = new QLabel(painel);
    lblSelecao->setObjectName(QStringLiteral("lblSelecao"));
    lblSelecao->setWordWrap(true);
    form->addRow(lblSelecao);
    edTexto = new QLineEdit(painel);
    edTexto->setObjectName(QStringLiteral("edTexto"));
    form->addRow(QStringLiteral("Texto"), edTexto);
    cbFonte = new QComboBox(painel);
    cbFonte->setObjectName(QStringLiteral("cbFonte"));
    form->addRow(QStringLiteral("Fonte de dados"), cbFonte);
    cbCampo = new QComboBox(painel);
    cbCampo->setObjectName(QStringLiteral("cbCampo"));
    // Editable, so a field name that is not in the list can be typed.
    cbCampo->setEditable(true);
    cbCampo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(QStringLiteral("Campo"), cbCampo);
    edFormato = new QLineEdit(painel);
    edFormato->setObjectName(QStringLiteral("edFormato"));
    form->addRow(QStringLiteral("Formato"), edFormato);
    // Adds a labelled number box as the next row of the form, so here too the call order is the
    // screen order.
    const auto medida = [&](const char* nome, const QString& rotulo) {
        auto* s = new QDoubleSpinBox(painel);
        s->setObjectName(QLatin1String(nome));
        s->setRange(0, 9999);
        form->addRow(rotulo, s);
        return s;
    };
    spX = medida("spX", QStringLiteral("X"));
    spY = medida("spY", QStringLiteral("Y"));
    spLargura = medida("spLargura", QStringLiteral("Largura"));
    spAltura = medida("spAltura", QStringLiteral("Altura"));
    spTamanhoFonte = medida("spTamanhoFonte", QStringLiteral("Tamanho da fonte"));
    // The same limits that setElementFont() enforces.
    spTamanhoFonte->setRange(4, 72);
    spTamanhoFonte->setDecimals(1);
    spTamanhoFonte->setSingleStep(0.5);
    chkNegrito = new QCheckBox(QStringLiteral("Negrito"), painel);
    chkNegrito->setObjectName(QStringLiteral("chkNegrito"));
    form->addRow(QString(), chkNegrito);
    spAlturaBanda = medida("spAlturaBanda", QStringLiteral("Altura da banda"));
    painel->setMinimumWidth(360);
    corpo->addWidget(painel);
    raiz->addLayout(corpo, 1);

    connect(btnTexto, &QToolButton::clicked, this, [this] { addElement(QStringLiteral("rotulo")); });
    connect(btnCampo, &QToolButton::clicked, this, [this] { addElement(QStringLiteral("campo")); });
    connect(btnLinha, &QToolButton::clicked, this, [this] { addElement(QStringLiteral("linha")); });
    connect(btnExcluir, &QToolButton::clicked, this, [this] { removeSelected(); });
    connect(btnNovaBanda, &QToolButton::clicked, this, [this] { addBand(cbTipoBanda->currentData().toString()); });
    connect(btnExcluirBanda, &QToolButton::clicked, this, [this] { removeSelectedBand(); });
    // valueChanged also fires when the code sets a value, so without the updating_ test showing a
    // selection would count as an edit.
    connect(spAlturaBanda, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!updating_) setBandHeight(band_, v);
    });
    // Size and weight are stored together, so each handler takes the other value from its control.
    connect(spTamanhoFonte, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!updating_) setElementFont(v, chkNegrito->isChecked());
    });
    connect(chkNegrito, &QCheckBox::toggled, this, [this](bool b) {
        if (!updating_) setElementFont(spTamanhoFonte->value(), b);
    });
    connect(btnVisualizar, &QToolButton::clicked, this, [this] {
        if (OnPreview) OnPreview(t_);
    });
    // textEdited fires only for the user's typing, unlike the change signals of the number and
    // combo boxes.
    connect(edTexto, &QLineEdit::textEdited, this, [this] { propertyEdited(); });
    connect(edFormato, &QLineEdit::textEdited, this, [this] { propertyEdited(); });
    connect(cbCampo, &QComboBox::currentTextChanged, this, [this] { propertyEdited(); });
    connect(cbFonte, &QComboBox::currentTextChanged, this, [this] {
        if (updating_) return;
        const QString fonte = cbFonte->currentText();
        // Refilling the list changes the current field, which must not be stored halfway. The flag
        // holds that back, and the single propertyEdited() below then stores source and field
        // together. The first field of the new source becomes current; if none is known, the
        // element keeps its field.
        updating_ = true;
        cbCampo->clear();
        if (const QStringList* campos = fieldsOf(fonte)) cbCampo->addItems(*campos);
        updating_ = false;
        propertyEdited();
    });
    for (QDoubleSpinBox* s : {spX, spY, spLargura, spAltura})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { geometryEdited(); });
    // Puts the controls into their state for an empty selection.
    showSelection();
}

QWidget* LayoutDesigner::canvas() const { return canvas_; }

void LayoutDesigner::setTemplate(const ReportTemplate& t)
{
    // Works on a copy, so the caller's template is not changed by edits. The old selection indices
    // mean nothing in the new template, so the first band is selected if there is one.
    t_ = t;
    band_ = t_.bands.empty() ? -1 : 0;
    element_ = -1;
    modified_ = false;
    const double passo = textMode() ? 1 : 0.5;
    for (QDoubleSpinBox* s : {spX, spY, spLargura, spAltura, spAlturaBanda}) {
        // A number box rounds its value to its decimals, so these are set before showSelection()
        // fills in the new values.
        s->setDecimals(textMode() ? 0 : 1);
        s->setSingleStep(passo);
    }
    canvas_->resize(canvas_->sizeHint());
    showSelection();
}

void LayoutDesigner::setPipelineFields(const PipelineFields& fields)
{
    fields_ = fields;
    showSelection();
}

// Null means an unknown source, as opposed to a known one with an empty list. The pointer refers
// into fields_ and is valid until setPipelineFields() replaces it.
const QStringList* LayoutDesigner::fieldsOf(const QString& pipeline) const
{
    for (const auto& [fonte, campos] : fields_)
        if (fonte == pipeline) return &campos;
    return nullptr;
}

// Checks both indices, so a non-null result means band_ and element_ are usable. The pointer
// refers into a vector and must not be kept across adding or removing elements or bands.
TemplateElement* LayoutDesigner::selected()
{
    if (band_ < 0 || band_ >= int(t_.bands.size())) return nullptr;
    auto& els = t_.bands[std::size_t(band_)].elements;
    return element_ >= 0 && element_ < int(els.size()) ? &els[std::size_t(element_)] : nullptr;
}

// Called after the template has been changed. A band's height or number may have altered the
// canvas size, so it is recomputed; the signal comes last, when the state is complete.
void LayoutDesigner::touched()
{
    modified_ = true;
    canvas_->resize(canvas_->sizeHint());
    canvas_->update();
    emit changed();
}

void LayoutDesigner::select(int band, int element)
{
    // A band out of range clears the selection, and an element out of range leaves the band alone
    // selected. Selecting is not a change, so changed() is not emitted.
    band_ = band >= 0 && band < int(t_.bands.size()) ? band : -1;
    element_ = band_ >= 0 ? element : -1;
    if (!selected()) element_ = -1;
    showSelection();
    canvas_->update();
}

QRect LayoutDesigner::elementRect(int band, int element) const { return canvas_->retangulo(band, element); }

// The body of the band in canvas pixels, without its caption strip; empty for an index out of
// range.
QRect LayoutDesigner::bandRect(int band) const
{
    if (band < 0 || band >= int(t_.bands.size())) return {};
    return QRect(kMargem, canvas_->topoBanda(band), int(std::lround(canvas_->larguraUtil() * canvas_->sx())),
                 canvas_->alturaBanda(band));
}

// Rounds to whole cells or half millimetres and keeps the element inside its band. Size is settled
// before position, because the position limit depends on it: with 190 mm usable, x 180.3 and width
// 30.2 become width 30 and x 160.
QRectF LayoutDesigner::snapped(const TemplateBand& b, QRectF g) const
{
    const double passo = textMode() ? 1.0 : 0.5;
    const auto arredonda = [passo](double v) { return std::round(v / passo) * passo; };
    const double minimo = textMode() ? 1.0 : 1.0;
    const double x0 = canvas_->origemX();
    const double limiteX = x0 + canvas_->larguraUtil();
    double w = std::clamp(arredonda(g.width()), minimo, limiteX - x0);
    // A text line's height is its line; a horizontal line keeps no height.
    double h = std::max(0.0, arredonda(g.height()));
    if (textMode()) h = std::min(h, std::max(0.0, b.height));
    else if (b.height > 0) h = std::min(h, b.height);
    const double x = std::clamp(arredonda(g.x()), x0, limiteX - w);
    // In text mode a height of 0 still takes one line, so in a band of 3 lines the lowest position
    // is 2. The inner maximum keeps the range valid when the element is taller than the band,
    // which puts it at the top.
    const double alturaOcupada = textMode() ? std::max(1.0, h) : h;
    const double y = std::clamp(arredonda(g.y()), 0.0, std::max(0.0, b.height - alturaOcupada));
    return {x, y, w, h};
}

void LayoutDesigner::setElementGeometry(int band, int element, const QRectF& g)
{
    if (band < 0 || band >= int(t_.bands.size())) return;
    auto& els = t_.bands[std::size_t(band)].elements;
    if (element < 0 || element >= int(els.size())) return;
    const QRectF novo = snapped(t_.bands[std::size_t(band)], g);
    // Compared after rounding, so mouse moves smaller than a step do not report a change.
    if (novo == els[std::size_t(element)].geometry) return;
    els[std::size_t(element)].geometry = novo;
    if (band == band_ && element == element_) showSelection();
    touched();
}

void LayoutDesigner::addElement(const QString& kind)
{
    if (t_.bands.empty()) return;
    // With no band selected the element goes into the first one.
    if (band_ < 0) band_ = 0;
    TemplateBand& b = t_.bands[std::size_t(band_)];
    TemplateElement e;
    e.kind = kind;
    const double x0 = canvas_->origemX();
    if (kind == QLatin1String("linha")) {
        // Height 0 makes the new line horizontal.
        e.geometry = QRectF(x0, 0, textMode() ? 20 : 50, 0);
    } else {
        e.geometry = QRectF(x0, 0, textMode() ? 10 : 30, textMode() ? 0 : 5);
        if (kind == QLatin1String("rotulo")) e.text = QStringLiteral("Texto");
        if (kind == QLatin1String("campo")) {
            // The field comes from the band's own source or else the master's, starting with its
            // first known field or a placeholder name.
            e.pipeline = b.pipeline.isEmpty() ? t_.masterPipeline : b.pipeline;
            const QStringList* campos = fieldsOf(e.pipeline);
            e.field = campos && !campos->isEmpty() ? campos->first() : QStringLiteral("CAMPO");
        }
    }
    // Fits the default size to the band: 5 mm of height in a 3 mm band becomes 3.
    e.geometry = snapped(b, e.geometry);
    b.elements.push_back(e);
    element_ = int(b.elements.size()) - 1;
    showSelection();
    touched();
}

void LayoutDesigner::removeSelected()
{
    if (!selected()) return;
    auto& els = t_.bands[std::size_t(band_)].elements;
    els.erase(els.begin() + element_);
    // The selection falls back to the band instead of moving to a neighbouring element.
    element_ = -1;
    showSelection();
    touched();
}

// The lowest edge reached by an element, and at least 1. In text mode a one-line element at y 2
// needs a height of 3.
double LayoutDesigner::minimumBandHeight(const TemplateBand& b) const
{
    double minimo = 1;
    for (const TemplateElement& e : b.elements)
        minimo = std::max(minimo, e.geometry.y() + (textMode() ? std::max(1.0, e.geometry.height()) : e.geometry.height()));
    return minimo;
}

void LayoutDesigner::setBandHeight(int band, double height)
{
    if (band < 0 || band >= int(t_.bands.size())) return;
    TemplateBand& b = t_.bands[std::size_t(band)];
    const double passo = textMode() ? 1.0 : 0.5;
    const double pagina = textMode() ? double(t_.lines) : t_.pageMm.height() - t_.marginsMm.top() - t_.marginsMm.bottom();
    // The band can neither cut off its elements nor exceed the page's usable height. If its
    // elements already reach further than the page, they win, which also keeps the upper limit
    // from falling below the lower one.
    const double h = std::clamp(std::round(height / passo) * passo, minimumBandHeight(b), std::max(minimumBandHeight(b), pagina));
    if (h == b.height) {
        // Writes the height in force back to the box: after typing 1 where the elements need 3, it
        // shows 3 again.
        if (band == band_) showSelection();
        return;
    }
    b.height = h;
    if (band == band_) showSelection();
    touched();
}

void LayoutDesigner::addBand(const QString& kind, const QString& pipeline)
{
    // A kind that is not in the table is ignored.
    if (std::none_of(tiposBanda().begin(), tiposBanda().end(), [&](const auto& t) { return t.first == kind; })) return;
    TemplateBand b;
    b.kind = kind;
    b.height = textMode() ? 1 : 10;
    // Only this kind takes a source: the one passed in, or else the first known one that is not
    // the master's.
    if (kind == QLatin1String("itens")) {
        b.pipeline = pipeline;
        for (const auto& [fonte, campos] : fields_)
            if (b.pipeline.isEmpty() && fonte != t_.masterPipeline) b.pipeline = fonte;
    }
    // The new band goes right below the selected one, or at the end when none is selected.
    const int onde = band_ >= 0 ? band_ + 1 : int(t_.bands.size());
    t_.bands.insert(t_.bands.begin() + onde, b);
    band_ = onde;
    element_ = -1;
    showSelection();
    touched();
}

void LayoutDesigner::removeSelectedBand()
{
    if (band_ < 0 || band_ >= int(t_.bands.size())) return;
    t_.bands.erase(t_.bands.begin() + band_);
    // Selects the band that moved up into the gap, or the new last one: removing the third of
    // three selects the second.
    band_ = t_.bands.empty() ? -1 : std::min(band_, int(t_.bands.size()) - 1);
    element_ = -1;
    showSelection();
    touched();
}

void LayoutDesigner::setElementFont(double size, bool bold)
{
    TemplateElement* e = selected();
    if (!e || e->kind == QLatin1String("linha") || e->kind == QLatin1String("retangulo")) return;
    // Half-point steps, so 10.3 becomes 10.5, within 4 to 72 points.
    const double tamanho = std::clamp(std::round(size * 2) / 2, 4.0, 72.0);
    if (e->fontSize == tamanho && e->bold == bold) return;
    e->fontSize = tamanho;
    e->bold = bold;
    showSelection();
    touched();
}

// Fills the panel from the selection and enables what applies to it. The updating_ flag stays set
// throughout, so both ways out must clear it, or later edits in the panel would be ignored.
void LayoutDesigner::showSelection()
{
    updating_ = true;
    const TemplateElement* e = selected();
    const bool haElemento = e != nullptr;
    btnExcluir->setEnabled(haElemento);
    // Everything is switched on or off together here; the element's kind narrows it further down.
    for (QWidget* w : std::initializer_list<QWidget*>{edTexto, cbFonte, cbCampo, edFormato, spX, spY, spLargura, spAltura,
                                                      spTamanhoFonte, chkNegrito})
        w->setEnabled(haElemento);
    const bool haBanda = band_ >= 0 && band_ < int(t_.bands.size());
    btnExcluirBanda->setEnabled(haBanda);
    spAlturaBanda->setEnabled(haBanda);
    spAlturaBanda->setValue(haBanda ? t_.bands[std::size_t(band_)].height : 0);
    cbFonte->clear();
    cbCampo->clear();
    if (!haElemento) {
        lblSelecao->setText(band_ >= 0 ? QStringLiteral("Banda: ") + nomeBanda(t_.bands[std::size_t(band_)])
                                       : QStringLiteral("Nenhuma banda"));
        edTexto->clear();
        edFormato->clear();
        for (QDoubleSpinBox* s : {spX, spY, spLargura, spAltura}) s->setValue(0);
        spTamanhoFonte->setValue(9);
        chkNegrito->setChecked(false);
        updating_ = false;
        return;
    }
    const bool campo = e->kind == QLatin1String("campo");
    lblSelecao->setText((campo ? QStringLiteral("Campo") : e->kind == QLatin1String("linha") ? QStringLiteral("Linha")
                                                                                              : QStringLiteral("Texto")) +
                        QStringLiteral(" na banda ") + nomeBanda(t_.bands[std::size_t(band_)]));
    edTexto->setEnabled(e->kind == QLatin1String("rotulo"));
    cbFonte->setEnabled(campo);
    cbCampo->setEnabled(campo);
    edFormato->setEnabled(campo);
    edTexto->setText(e->text);
    for (const auto& [fonte, campos] : fields_) cbFonte->addItem(fonte);
    if (campo) {
        // The element's own source comes first, then the band's, then the master's.
        const QString fonte = !e->pipeline.isEmpty() ? e->pipeline
                              : !t_.bands[std::size_t(band_)].pipeline.isEmpty() ? t_.bands[std::size_t(band_)].pipeline
                                                                                  : t_.masterPipeline;
        // This box is not editable and can select only listed items, so a source outside the known
        // ones is added first; otherwise a different source would appear as the element's.
        if (cbFonte->findText(fonte) < 0) cbFonte->addItem(fonte);
        cbFonte->setCurrentText(fonte);
        if (const QStringList* campos = fieldsOf(fonte)) cbCampo->addItems(*campos);
        cbCampo->setCurrentText(e->field);
    }
    edFormato->setText(e->format);
    spX->setValue(e->geometry.x());
    spY->setValue(e->geometry.y());
    spLargura->setValue(e->geometry.width());
    spAltura->setValue(e->geometry.height());
    const bool fonte = e->kind != QLatin1String("linha") && e->kind != QLatin1String("retangulo");
    spTamanhoFonte->setEnabled(fonte);
    chkNegrito->setEnabled(fonte);
    spTamanhoFonte->setValue(e->fontSize);
    chkNegrito->setChecked(e->bold);
    updating_ = false;
}

// Edits a copy and compares it with the element, so a signal that alters nothing does not report a
// change.
void LayoutDesigner::propertyEdited()
{
    if (updating_) return;
    TemplateElement* e = selected();
    if (!e) return;
    TemplateElement novo = *e;
    if (novo.kind == QLatin1String("rotulo")) novo.text = edTexto->text();
    if (novo.kind == QLatin1String("campo")) {
        // Stores the source shown, so an element that took its source from the band or the master
        // has its own from the first edit on.
        novo.pipeline = cbFonte->currentText();
        // An emptied box keeps the previous field name, so clearing it to type another does not
        // leave the element without a field.
        if (!cbCampo->currentText().trimmed().isEmpty()) novo.field = cbCampo->currentText().trimmed();
        novo.format = edFormato->text();
    }
    if (novo == *e) return;
    *e = novo;
    // The panel is not refilled here, since setting the text again would move the cursor while the
    // user types.
    touched();
}

void LayoutDesigner::geometryEdited()
{
    if (updating_ || !selected()) return;
    // All four boxes are read together, although only one has changed. The result is rounded and
    // limited, and a changed geometry is written back, so a box may end up showing a different
    // number from the one typed.
    setElementGeometry(band_, element_, QRectF(spX->value(), spY->value(), spLargura->value(), spAltura->value()));
}

}  // namespace platform::report
