// The laser print: the boletos of the key-9 notes printed or previewed one after the other
// straight through gbBoleto, without PDF, stored record, e-mail or merge.

#include "printing/U_EdocImpressaoBoleto.h"
#include "platform/ui/Dialogs.h"

#include "framework/U_NORVA.h"
#include "printing/U_MensagemNossoNumero.h"
#include "platform/data/Errors.h"

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;

void TF_eDocImpressaoBoleto::B_ImpressaoLaserClick(QObject*)
{
    data::Query& q = Q_Impressao_Boleto_Laser;
    // A manager that exists, showing or not, whose NF-e page is the one on view.
    const auto nfe = [](IGerenciadorBoleto* g) { return g && g->PaginaNFeSelecionada(); };
    const bool avulsa = GerenciadorServidor ? nfe(GerenciadorServidor) : nfe(GerenciadorNativo);
    abreSelecaoTitulos(avulsa, QStringLiteral("CRITERIO-01"), QStringLiteral(" ORDER BY t.nota_saida "),
                       U_NORVA::RetornaDataServidor().date(), 0);
    const auto campo = [&q](const char* nome) -> data::Field& { return q.FieldByName(QLatin1String(nome)); };
    if (q.IsEmpty()) erroValidacao(QStringLiteral("Não há boletos a serem impressos!"));
    if (campo("CODIGO_BANCO").IsNull())
        erroValidacao(QStringLiteral("O título referente a nota ") + campo("NOTA_SAIDA").AsString() +
                      QStringLiteral(" não esta relacionado a nenhum banco!"));
    if (campo("CONTA_CORRENTE_DEFAULT").IsNull())
        erroValidacao(QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"));
    verificaComponentesPdf();
    abreParametrosEmpresa();

    // A title that gets no boleto is told and the action goes on with the next one.
    const auto recusa = [this](const QString& motivo) {
        if (ImpressaoBoletoPelaTelaTituloReceber) throw data::DataError(motivo);
        ui::MessageDlg(motivo, ui::MsgDlgType::Error, ui::mbOK);
    };
    for (; !q.Eof(); q.Next()) {
        // The COM engine is a Windows component: no number is drawn for such an account.
        if (campo("UTILIZA_COBREBEMX").AsInteger() == 1) {
            recusa(QStringLiteral("A impressão de boletos pelo componente CobreBemX não está disponível neste módulo."));
            continue;
        }
        numeraTituloAtual();
        // A number past the end of the account's range pays no one.
        if (VerificaFaixaNossoNumero(banco_NN, sequencial_conta)) {
            recusa(QStringLiteral("O boleto do título ") + campo("NUMERO_TITULO").AsString() +
                   QStringLiteral(" não foi gerado: a faixa de nosso-número da conta corrente acabou."));
            continue;
        }
        PreencheTituloBoleto(0, true);
        if (Imprimir != 0) gbBoleto.Imprimir();
        else gbBoleto.Visualizar();
    }
}

}  // namespace printing
