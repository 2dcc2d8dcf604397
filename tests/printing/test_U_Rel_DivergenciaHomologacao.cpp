// The divergence report of a homologated boleto configuration that changed: the run that
// refuses the title previews it, with the account's bank, agency, account, species and
// company in the header and one line per changed value.

#include "BoletoFixture.h"

#include "printing/U_Rel_DivergenciaHomologacao.h"

#include "framework/U_Preview.h"
#include "platform/report/PageModel.h"

using namespace boletotest;

namespace {

// Fixture that keeps two environment variables set while a test lives and records what the preview
// dialog shows. previas counts the previews, and textos gathers the page texts of all of them in
// page order. Both pile up within a test, so one that looks at a second report has to clear textos
// first.
class Divergencias : public BoletoFixture {
protected:
    Divergencias()
    {
        // The environment belongs to the whole process, so the old values are read before they are
        // overwritten and the destructor puts them back.
        chaveAntes = qgetenv("NORVA_SCRAMBLE_KEY");
        segredoAntes = qgetenv("NORVA_SEGREDO_HOMOLOGACAO");
        qputenv("NORVA_SCRAMBLE_KEY", "chave-de-teste");
        qputenv("NORVA_SEGREDO_HOMOLOGACAO", "segredo-de-teste");
        // Runs in place of the user whenever F_Preview opens modally. A viewer without a document
        // still counts as a preview but adds no texts.
        dialogs.OnModal("F_Preview", [this](ui::Form& f) {
            ++previas;
            auto& p = static_cast<framework::TF_Preview&>(f);
            if (const platform::report::Document* d = p.ppViewer1->document())
                for (const auto& pagina : d->pages) textos << pagina.texts();
        });
    }
    ~Divergencias() override
    {
        // qgetenv gives an empty array for an unset variable, so an empty saved value is put back
        // by unsetting it.
        if (chaveAntes.isEmpty()) qunsetenv("NORVA_SCRAMBLE_KEY");
        else qputenv("NORVA_SCRAMBLE_KEY", chaveAntes);
        if (segredoAntes.isEmpty()) qunsetenv("NORVA_SEGREDO_HOMOLOGACAO");
        else qputenv("NORVA_SEGREDO_HOMOLOGACAO", segredoAntes);
    }
    // One complete run for the single title, on a new form: the form of the previous run is freed
    // before criar() makes the next.
    void gera(bool regerar)
    {
        // List 10 is emptied first because a test calls gera several times and the title should
        // not pile up in it.
        U_NORVA::LimpaClausulaIn(10);
        U_NORVA::InsereClausulaIn(10, double(erp::kBoletoTitulo237));
        if (form) form->Free();
        criar().ImpressaoBoletoPelaTelaTituloReceber = true;
        form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), regerar, false, false);
    }
    QByteArray chaveAntes, segredoAntes;
    int previas = 0;
    QStringList textos;
};

TEST_F(Divergencias, TheRunRefusingAChangedHomologatedConfigurationPreviewsWhatChanged)
{
    // Homologated with the configuration as it is; then two of its values change.
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = NULL WHERE ID_HOMOLOGACAO_BOLETO = 1");
    gera(false);
    // The flag is set only after a run made with it empty, so the next run is the first to meet a
    // homologated configuration.
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_HOMOLOGACAO_BOLETO = 1");
    gera(true);
    EXPECT_EQ(previas, 0);   // unchanged: no report
    // NOME changes as well, for the header: its quotation marks must reach the page unaltered.
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET ACEITE_COBRANCA = 'S', NOSSO_NUMERO_FIM = 888888, NOME = 'CONTA \"COBRANCA\"' "
         "WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    // The refusal reaches the caller as an exception, and the preview has been shown by then:
    // previas goes from 0 to 1.
    EXPECT_THROW(gera(true), data::DataError);
    ASSERT_EQ(previas, 1);
    const QString empresa = texto("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    for (const QString& t : {QStringLiteral("Divergências Homologação Boleto"), QStringLiteral("Empresa:"),
                             QStringLiteral("(01)") + empresa, QStringLiteral("237 - ") +
                                 texto("SELECT NOME FROM NORVA_FIN.BANCO WHERE CODIGO_BANCO = 237"),
                             QStringLiteral("3381 - AGENCIA CENTRO"), QStringLiteral("0012345-6 - CONTA \"COBRANCA\""),
                             QStringLiteral("1 - ") + texto("SELECT DESCRICAO FROM NORVA_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 1"),
                             QStringLiteral("Campo Alterado"), QStringLiteral("Valor Antigo"), QStringLiteral("Valor Novo"),
                             QStringLiteral("QUILLORA Software"), U_NORVA::RetornaUsuario()})
        EXPECT_TRUE(textos.contains(t)) << t.toStdString() << " in " << textos.join('|').toStdString();
    // The changed values, ordered by field: "Aceite" before "Fim Faixa".
    const int aceite = int(textos.indexOf(QStringLiteral("Aceite")));
    const int fim = int(textos.indexOf(QStringLiteral("Fim Faixa")));
    // indexOf gives -1 for a missing text. These two checks stop the test before mid() reads from
    // a wrong place, and the second also proves the order.
    ASSERT_GE(aceite, 0);
    ASSERT_GT(fim, aceite);
    // Field, old value and new value are neighbouring texts on the page, so three texts from the
    // field name on make up one report line.
    EXPECT_EQ(textos.mid(aceite, 3), QStringList({"Aceite", "N", "S"}));
    EXPECT_EQ(textos.mid(fim, 3), QStringList({"Fim Faixa", "999999", "888888"}));
}

TEST_F(Divergencias, TheReportClosesItsQueryAfterThePreviewAndAnEmptyTableShowsNoLines)
{
    // Here the report form is driven directly, without a boleto run, so the test decides which
    // rows the table holds.
    std::unique_ptr<printing::TF_Rel_DivergenciaHomologacao> f(ui::CreateForm<printing::TF_Rel_DivergenciaHomologacao>(nullptr));
    exec("DELETE FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO");
    f->Pr_ImprimeDivergenciaHomologacao();
    // The same form prints again below, so the query has to be closed here and opened anew to pick
    // up the rows inserted in between.
    EXPECT_FALSE(f->Q_DivergenciaHomologacaoBoleto.Active());
    EXPECT_FALSE(textos.contains(QStringLiteral("Aceite")));
    exec("INSERT INTO NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
         "SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, USUARIO) VALUES (101, 1, :1, 'Instrução', "
         "'Não receber após o vencimento', 'Cobrar juros de mora', USER)",
         {data::Value(erp::kBoletoTitulo237)});
    // Another user's check is his own: not in this user's report.
    exec("INSERT INTO NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
         "SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, USUARIO) VALUES (101, 1, :1, 'Carteira', '09', '06', "
         "'OUTRO_USUARIO')",
         {data::Value(erp::kBoletoTitulo237)});
    // Drops the texts of the first preview, so that the checks below speak of the second report
    // alone.
    textos.clear();
    f->Pr_ImprimeDivergenciaHomologacao();
    EXPECT_FALSE(f->Q_DivergenciaHomologacaoBoleto.Active());
    EXPECT_FALSE(textos.contains(QStringLiteral("Carteira"))) << textos.join('|').toStdString();
    // If the line were missing, indexOf would give -1 and the slice could not equal these three
    // texts.
    EXPECT_EQ(textos.mid(int(textos.indexOf(QStringLiteral("Instrução"))), 3),
              QStringList({"Instrução", "Não receber após o vencimento", "Cobrar juros de mora"}));
}

}  // namespace
