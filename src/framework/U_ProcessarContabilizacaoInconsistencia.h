#pragma once
// The list of what the online accounting posting could not post, with its printed report.
// Opened by the error form for an error of the posting and released right after.

#include "framework/C_Form5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/GridViews.h"

namespace framework {

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(
        QObject* owner = nullptr, const QString& name = QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));

    platform::data::Query& Q_Inconsistencia = Own<platform::data::Query>(QStringLiteral("Q_Inconsistencia"));
    platform::data::DataSource& DS_Inconsistencia =
        Own<platform::data::DataSource>(QStringLiteral("DS_Inconsistencia"), &Q_Inconsistencia);
    platform::report::Report& Relatorio = Own<platform::report::Report>(QStringLiteral("Relatorio"));

    platform::ui::SpeedButton* B_Imprime = nullptr;
    platform::ui::GridTableView* cxGrid1 = nullptr;
    platform::report::Label* pplbEmpresa = nullptr;
    platform::report::Label* pplbPeriodo = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(platform::report::Report& Sender);

private:
    void buildReport();
};

}  // namespace framework
