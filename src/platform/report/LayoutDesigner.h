#pragma once
// The report tool's small visual designer of a ReportTemplate: the bands one under the other
// at the template's scale (millimetres of a graphic template, columns and lines of a text
// one), their text, field and line elements placed, moved and resized with the mouse or by
// their values, and a preview of the template over the caller's pipelines.

#include "ReportTemplate.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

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

    // The fields of each pipeline, offered in the field box; the first pipeline is the
    // master one of a new layout.
    void setPipelineFields(const std::map<QString, QStringList>& fields);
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

    // Where an element is drawn, in the canvas's pixels (for the mouse).
    QRect elementRect(int band, int element) const;
    QWidget* canvas() const;

    QToolButton* btnTexto = nullptr;
    QToolButton* btnCampo = nullptr;
    QToolButton* btnLinha = nullptr;
    QToolButton* btnExcluir = nullptr;
    QToolButton* btnVisualizar = nullptr;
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
    bool textMode() const { return t_.device == ReportTemplate::Device::Text; }

    ReportTemplate t_;
    std::map<QString, QStringList> fields_;
    int band_ = -1;
    int element_ = -1;
    bool modified_ = false;
    bool updating_ = false;
    LayoutCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace platform::report
