#pragma once
// The cheque request page: the selected titles with their charges and discount, one line
// each, on an A4 portrait page, and the total.

#include "platform/data/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Form.h"

#include <memory>

namespace payables {

class TF_Relatorio_Solicitacao_Cheque : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_Relatorio_Solicitacao_Cheque(QObject* owner = nullptr);
    platform::data::Query& Q_Relatorio = Own<platform::data::Query>("Q_Relatorio");
    // The request statement for a list of keys joined by ",".
    static QString SqlSolicitacao(const QString& Chaves);
    platform::report::Report& MontaRelatorio();

private:
    std::unique_ptr<platform::report::Report> relatorio_;
};

}  // namespace payables
