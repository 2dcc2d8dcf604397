// The laser print: the boletos of the key-9 notes printed or previewed one after the other
// straight through gbBoleto, without PDF, stored record, e-mail or merge.

#include "printing/U_EdocImpressaoBoleto.h"

#include "framework/U_NORVA.h"
#include "printing/U_MensagemNossoNumero.h"
#include "platform/data/Errors.h"

namespace printing {

namespace data = platform::data;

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

    for (; !q.Eof(); q.Next()) {
        numeraTituloAtual();
        // Tells the user when the account's range has run out; the print goes on regardless.
        VerificaFaixaNossoNumero(banco_NN, sequencial_conta);
        PreencheTituloBoleto(0, true);
        if (Imprimir != 0) gbBoleto.Imprimir();
        else gbBoleto.Visualizar();
    }
}

}  // namespace printing
