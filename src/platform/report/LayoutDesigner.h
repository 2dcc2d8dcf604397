#pragma once
// The report tool's small visual designer of a ReportTemplate: the bands one under the other
// at the template's scale (millimetres of a graphic template, columns and lines of a text
// one), bands added, removed and resized (by the mouse on their bottom edge or by value),
// their text, field and line elements placed, moved and resized with the mouse or by their
// values, an element's font size and weight, and a preview of the template over the
// caller's pipelines.

#include "ReportTemplate.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace platform::report {

class LayoutCanvas;

class LayoutDesigner : public QWidget {
    Q_OBJECT
public:
    explicit LayoutDesigner(QWidget* parent = nullptr);

    void setTemplate(const ReportTemplate& t);
    const ReportTemplate& layoutTemplate() const { return t_; }
    // Whether anything changed since setTemplate or setModified(false).
    bool isModified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }

    // The fields of each pipeline, offered in the field box in the order given; a new items
    // band reads the first one offered that is not the master one.
    using PipelineFields = std::vector<std::pair<QString, QStringList>>;
    void setPipelineFields(const PipelineFields& fields);
    // Runs on "Visualizar" with the template as it stands.
    std::function<void(const ReportTemplate&)> OnPreview;

    int selectedBand() const { return band_; }
    int selectedElement() const { return element_; }
    // element -1: the band itself.
    void select(int band, int element);
    // "rotulo", "campo" or "linha", at the top left of the selected band (the first band
    // when none is).
    void addElement(const QString& kind);
    void removeSelected();
    // A new geometry for an element, kept inside its band and snapped to the template's grid.
    void setElementGeometry(int band, int element, const QRectF& g);
    // A band of that kind ("cabecalho", "detalhe", "itens", "sumario", "rodape") after the
    // selected one (at the end when none is), selected; an "itens" band reads the pipeline
    // given, else the first non-master one offered.
    void addBand(const QString& kind, const QString& pipeline = {});
    // The selected band and its elements.
    void removeSelectedBand();
    // A new height, snapped to the grid and never above the page nor below what its elements
    // take.
    void setBandHeight(int band, double height);
    // The font of the selected text, field or page-number element.
    void setElementFont(double size, bool bold);

    // Where an element is drawn, in the canvas's pixels (for the mouse).
    QRect elementRect(int band, int element) const;
    // Where a band's area is drawn (below its caption strip), in the canvas's pixels.
    QRect bandRect(int band) const;
    QWidget* canvas() const;

    QToolButton* btnTexto = nullptr;
    QToolButton* btnCampo = nullptr;
    QToolButton* btnLinha = nullptr;
    QToolButton* btnExcluir = nullptr;
    QToolButton* btnVisualizar = nullptr;
    QComboBox* cbTipoBanda = nullptr;
    QToolButton* btnNovaBanda = nullptr;
    QToolButton* btnExcluirBanda = nullptr;
    QDoubleSpinBox* spAlturaBanda = nullptr;
    QDoubleSpinBox* spTamanhoFonte = nullptr;
    QCheckBox* chkNegrito = nullptr;
    QLineEdit* edTexto = nullptr;
    QComboBox* cbFonte = nullptr;
    QComboBox* cbCampo = nullptr;
    QLineEdit* edFormato = nullptr;
    QDoubleSpinBox* spX = nullptr;
    QDoubleSpinBox* spY = nullptr;
    QDoubleSpinBox* spLargura = nullptr;
    QDoubleSpinBox* spAltura = nullptr;
    QLabel* lblSelecao = nullptr;

signals:
    void changed();

private:
    friend class LayoutCanvas;
    TemplateElement* selected();
    void touched();
    void showSelection();
    void propertyEdited();
    void geometryEdited();
    QRectF snapped(const TemplateBand& b, QRectF g) const;
    double minimumBandHeight(const TemplateBand& b) const;
    bool textMode() const { return t_.device == ReportTemplate::Device::Text; }

    ReportTemplate t_;
    const QStringList* fieldsOf(const QString& pipeline) const;

    PipelineFields fields_;
    int band_ = -1;
    int element_ = -1;
    bool modified_ = false;
    bool updating_ = false;
    LayoutCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace platform::report
