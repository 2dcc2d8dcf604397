// The title detail's further tabs: occurrences, attachments (stored, opened from the private
// work folder), the payment history with its currency summary, and every tab laid out.
#include "TituloFixture.h"

#include "support/ui_grab.h"

#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "platform/files/PastaTrabalho.h"
#include "platform/ui/LayoutCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>

using namespace titulotest;

namespace {

// Records what would be opened with the desktop.
class Abertos : public QObject {
    Q_OBJECT
public:
    QStringList arquivos;
public slots:
    void abre(const QUrl& u) { arquivos << u.toLocalFile(); }
};

class Abas : public TituloFixture {
protected:
    Abas()
    {
        create();
        d = form->F_Titulo_Pagar_Detalhe;
        chave = number("SELECT SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'D-1001'");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "abre");
    }
    ~Abas() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // The detail shown on D-1001 in edit, as the list's change action does, running `acao` inside.
    void mostra(const std::function<void()>& acao)
    {
        openList(chave);
        dialogs.OnModal("F_Titulo_Pagar_Detalhe", [&](ui::Form&) {
            acao();
            d->Close();
        });
        d->AtivaOuDesativa = true;
        d->AlteraRegistro(form->Q_TituloPagar);
    }
    double ocorrencias() { return number("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}); }

    // The occurrence dialog answered: a type code, a complement, an observation, then saved.
    void respondeOcorrencia(const QString& tipo, const QString& complemento)
    {
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Ocorrencia", [tipo, complemento](ui::Form& f) {
            auto& o = static_cast<payables::TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
            o.MainTable->FieldByName("ID_OCORRENCIA_PAGAR").SetAsString(tipo);
            o.DBEdit1Exit(o.DBEdit1);
            if (!complemento.isNull()) o.VelmarMaskEdit1->SetText(complemento);
            o.MainTable->FieldByName("OBSERVACAO").SetAsString("contato feito");
            try {
                o.B_Grava->Click();
            } catch (const data::Abort&) {
                o.Cancela();
                o.Close();
            }
        });
    }

    payables::TF_Titulo_Pagar_Detalhe* d = nullptr;
    double chave = 0;
    Abertos abertos;
};

}  // namespace

TEST_F(Abas, AnOccurrenceIsStoredWithItsUserDateAndComplement)
{
    mostra([&] {
        respondeOcorrencia("2", QString());
        d->b_add_ocorrencia->Click();
        ASSERT_EQ(d->Q_HistoricoOcorrencia.RecordCount(), 1) << dialogs.Texts().join(" | ").toStdString();
        // A type without complement stores ".".
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("COMPLEMENTO").AsString(), ".");
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("DESCRICAO_OCORRENCIA").AsString(), "CONTATO COM FORNECEDOR");
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("USUARIO").AsString(), QString::fromStdString(conn->userName()));
        EXPECT_EQ(d->Q_HistoricoOcorrencia.FieldByName("DATA").AsDate(), QDate::currentDate());
        EXPECT_FALSE(d->Q_HistoricoOcorrencia.FieldByName("DATA_CRIACAO").IsNull());
        // A type with a complement and none given is refused.
        respondeOcorrencia("1", "");
        d->b_add_ocorrencia->Click();
        EXPECT_TRUE(dialogs.Texts().contains("Por Favor informe o Complemento!"));
        EXPECT_EQ(d->Q_HistoricoOcorrencia.RecordCount(), 1);
    });
    EXPECT_EQ(ocorrencias(), 1);
}

TEST_F(Abas, TitleUpdatingOccurrencesAreDeletedNewestFirstAndOnlyByAllowedUsers)
{
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-60);
    for (int i = 0; i < 2; ++i)
        exec("INSERT INTO NORVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, CODIGO_OCORRENCIA, "
             "COMPLEMENTO, DATA, USUARIO, DATA_CRIACAO) VALUES (:1, :2, 1, '10', :3, 'X', :4)",
             {double(9001 + i), chave, QDate::currentDate(), t0.addSecs(i * 10)});
    // Without an employee allowed to delete: refused.
    mostra([&] {
        d->Q_HistoricoOcorrencia.First();
        d->b_del_ocorrencia->Click();
    });
    EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Usuário não possui permissão para excluir a Ocorrência !"));
    EXPECT_EQ(ocorrencias(), 2);
    if (exec("UPDATE NORVA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 1 WHERE USERNAME = :1", {QString::fromStdString(conn->userName())}) == 0)
        exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_EXCLUIR_OCORRENCIA) VALUES (990, 'X', :1, 1)",
             {QString::fromStdString(conn->userName())});
    // The older one first: refused; then the newest goes.
    mostra([&] {
        d->Q_HistoricoOcorrencia.First();
        dialogs.Answer(ui::mrYes);
        try {
            d->b_del_ocorrencia->Click();
        } catch (const data::Abort&) {
        }
    });
    EXPECT_TRUE(dialogs.Texts().back().startsWith(QString::fromUtf8("Exclusão Não Permitida!"))) << dialogs.Texts().back().toStdString();
    EXPECT_EQ(ocorrencias(), 2);
    mostra([&] {
        d->Q_HistoricoOcorrencia.Last();
        dialogs.Answer(ui::mrYes);
        d->b_del_ocorrencia->Click();
    });
    EXPECT_EQ(ocorrencias(), 1);
    EXPECT_EQ(number("SELECT ID_HISTORICO_OCORRENCIA FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}), 9001);
}

TEST_F(Abas, AnAttachmentIsStoredAndOpenedFromThePrivateFolder)
{
    QTemporaryDir dir;
    const QString origem = dir.filePath("nota fiscal.pdf");
    const QByteArray bytes("%PDF-1.4 conteudo\0binario", 25);
    {
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto responde = [&](const QString& arquivo, const QString& descricao) {
        dialogs.OnModal("F_Titulo_Pagar_Detalhe_Anexos", [this, arquivo, descricao](ui::Form& f) {
            auto& a = static_cast<payables::TF_Titulo_Pagar_Detalhe_Anexos&>(f);
            if (!arquivo.isEmpty()) {
                dialogs.AnswerFiles({arquivo});
                a.B_Anexo->Click();
            }
            a.MainTable->FieldByName("DESCRICAO").SetAsString(descricao);
            try {
                a.B_Grava->Click();
            } catch (const data::Abort&) {
                a.Cancela();
                a.Close();
            }
        });
    };
    mostra([&] {
        // No file: refused even with a description.
        responde(QString(), "sem arquivo");
        d->B_AdicionaAnexos->Click();
        EXPECT_TRUE(dialogs.Texts().contains(QString::fromUtf8("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.")));
        EXPECT_TRUE(d->Q_TituloPagarAnexos.IsEmpty());
        responde(origem, "Nota do fornecedor");
        d->B_AdicionaAnexos->Click();
        ASSERT_EQ(d->Q_TituloPagarAnexos.RecordCount(), 1);
        EXPECT_EQ(d->Q_TituloPagarAnexos.FieldByName("NOME_ARQUIVO").AsString(), "nota fiscal.pdf");
        EXPECT_TRUE(d->B_ModificaAnexos->isEnabled());
        // Changing only the description keeps the bytes.
        responde(QString(), "Nota do fornecedor (2a via)");
        d->B_ModificaAnexos->Click();
        d->cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick();
    });
    EXPECT_EQ(scalar("SELECT ARQUIVO FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).toBytes(), bytes);
    EXPECT_EQ(scalar("SELECT DESCRICAO FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).toString(),
              "Nota do fornecedor (2a via)");
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString aberto = abertos.arquivos.first();
    EXPECT_TRUE(aberto.startsWith(platform::files::PastaTrabalho())) << aberto.toStdString();
    EXPECT_EQ(QFileInfo(aberto).fileName(), "nota fiscal.pdf");
    QFile f(aberto);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(Abas, AStoredNameWithPathCharactersNeverWritesOutsideTheWorkFolder)
{
    const QString pasta = platform::files::SubpastaTrabalho("Anexos");
    const struct {
        const char* nome;
        const char* esperado;
    } casos[] = {{"../../../etc/passwd", "passwd"}, {"..\\..\\boot.ini", "boot.ini"}, {"..", "anexo"}, {"/", "anexo"},
                 {"a\nb.txt", "ab.txt"},        {"C:relatorio.pdf", "Crelatorio.pdf"}, {" ", "anexo"}, {"ok.txt", "ok.txt"}};
    double id = 7000;
    for (const auto& c : casos) {
        exec("INSERT INTO NORVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO, ARQUIVO) "
             "VALUES (:1, :2, 'x', :3, :4)",
             {id, chave, QString::fromUtf8(c.nome), data::Blob{QByteArray(c.esperado)}});
        const QString caminho = payables::AbreAnexo("NORVA_FIN.TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS", id++);
        EXPECT_EQ(QFileInfo(caminho).absolutePath(), QFileInfo(pasta).absoluteFilePath()) << c.nome;
        EXPECT_EQ(QFileInfo(caminho).fileName(), c.esperado) << c.nome;
    }
    EXPECT_EQ(abertos.arquivos.size(), int(std::size(casos)));
}

// The history: payments (a reversal in red subtracts), invoice payments and one still
// waiting; the summary's sums by currency and the open amount.
TEST_F(Abas, TheHistorySumsByCurrencyAndTheSummaryShowsOnlyTheLinesThatApply)
{
    const QDate h = QDate::currentDate();
    const struct { double id; int dias; double bruto, acrescimo, desconto, liquido, estorno, indice; } pagamentos[] = {
        {9201, -5, 100.10, 1.00, 0.50, 100.60, 0, 1}, {9202, -4, 30.05, 0, 0, 30.05, 1, 1}, {9203, 3, 999, 0, 0, 999, 0, 1}};
    for (const auto& p : pagamentos)
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, "
             "ACRESCIMO1, DESCONTO1, VALOR_LIQUIDO, ESTORNO, CODIGO_INDICE, DATA_CRIACAO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :3)",
             {p.id, chave, h.addDays(p.dias), p.bruto, p.acrescimo, p.desconto, p.liquido, p.estorno, p.indice});
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR_BRUTO, VALOR_LIQUIDO, "
         "ORIGEM_LANCAMENTO, DATA_CRIACAO) VALUES (1, :1, :2, 20, 20, 'LTR', :2)",
         {chave, h.addDays(-2)});
    exec("INSERT INTO NORVA_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, SITUACAO, DATA, VALOR_BRUTO, "
         "VALOR_LIQUIDO, DATA_CRIACAO) VALUES (1, :1, 'P', :2, 7, 7, :2)",
         {chave, h.addDays(-1)});
    mostra([&] {
        data::Query& b = d->Q_Baixa;
        ASSERT_EQ(b.RecordCount(), 4);
        QStringList situacoes, origens;
        for (b.First(); !b.Eof(); b.Next()) {
            situacoes << b.FieldByName("SITUACAO").AsString();
            origens << b.FieldByName("DESCRICAO_ORIGEM_LANCAMENTO").AsString();
        }
        EXPECT_EQ(situacoes, QStringList({"Aprovado", "Aprovado", "Aprovado", QString::fromUtf8("Aguardando Aprovação")}));
        EXPECT_EQ(origens, QStringList({"Pagar", "Pagar", "Receber", "Pagar"}));
        b.First();
        EXPECT_EQ(std::llround(b.FieldByName("ACRESCIMOS").AsFloat() * 100), 100);
        EXPECT_EQ(std::llround(b.FieldByName("DESCONTOS").AsFloat() * 100), 50);
        // Paid: 100.60 - 30.05 + 20 (the pending one does not count).
        EXPECT_EQ(std::llround(b.FieldByName("VALOR_LIQUIDADO").AsFloat() * 100), 10060 - 3005 + 2000);
        EXPECT_EQ(std::llround(d->Q_Resumo.FieldByName("VALOR_LIQUIDADO_N").AsFloat() * 100), 10060 - 3005 + 2000 + 99900);
        EXPECT_TRUE(d->b_imprimir->isEnabled());
        // Only in the national currency: no foreign line, "Em Aberto" right below.
        EXPECT_EQ(d->LinhasResumo(), QStringList({"Original", "Atualizado", "Liquidado", "Em Aberto"}));
        EXPECT_EQ(d->lbMoedaNacional->Caption(), "Moeda Nacional (R$) ");
        d->PageControl1->SetActivePage(d->TabSheet3);
        EXPECT_EQ(d->lbMoedaNacional->Caption(), "Moeda Nacional (R$) ");   // never twice
        // The reversal is drawn in red.
        ui::CellPaint c;
        c.DataSet = &b;
        b.SetRecNo(2);
        c.Row = 1;
        d->DBGridBaixa->OnDrawColumnCell(c);
        EXPECT_EQ(c.FontColor, ui::clRed);
    });
}

TEST_F(Abas, PaymentsInTwoOtherCurrenciesShowBothForeignLines)
{
    const double m1 = 2, m2 = number("SELECT MAX(CODIGO_INDICE) FROM NORVA_FIN.INDICE");
    ASSERT_NE(m2, m1);
    exec("UPDATE NORVA_FIN.TITULO_PAGAR SET CODIGO_INDICE = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2", {m2, chave});
    const struct { double id, mov, indice, valor; } pagamentos[] = {{9301, 1, m2, 10}, {9302, 2, m1, 5}};
    for (const auto& p : pagamentos)
        exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, ID_MOVIMENTO_BANCARIO, DATA_PAGAMENTO, "
             "VALOR_BRUTO, VALOR_LIQUIDO, CODIGO_INDICE) VALUES (:1, :2, :3, :4, :5, :5, :6)",
             {p.id, chave, p.mov, QDate::currentDate().addDays(-1), p.valor, p.indice});
    const QString c1 = scalar("SELECT CIFRA FROM NORVA_FIN.INDICE WHERE CODIGO_INDICE = :1", {m1}).toString();
    const QString c2 = scalar("SELECT CIFRA FROM NORVA_FIN.INDICE WHERE CODIGO_INDICE = :1", {m2}).toString();
    mostra([&] {
        EXPECT_EQ(d->LinhasResumo(), QStringList({"Original", "Atualizado", "Liquidado", "Liquidado (" + c2 + ") ", "Liquidado (" + c1 + ") ",
                                                  "Em Aberto"}));
        EXPECT_TRUE(d->pMoedaEstrangeira->isVisibleTo(d->Panel3));
        EXPECT_TRUE(d->lbMoedaEstrangeira->Caption().endsWith("(" + c2 + ") ")) << d->lbMoedaEstrangeira->Caption().toStdString();
        EXPECT_EQ(std::llround(d->Q_Resumo.FieldByName("VALOR_LIQUIDADO1_E").AsFloat() * 100), 1000);
    });
}

TEST_F(Abas, PrintingWithoutHistoryIsRefused)
{
    mostra([&] {
        EXPECT_FALSE(d->b_imprimir->isEnabled());
        EXPECT_THROW(d->b_imprimirClick(d->b_imprimir), data::Abort);
        EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8("Não há Dados para Imprimir! "));
    });
}

// Every tab of the detail reached, each passing the layout check.
TEST_F(Abas, EveryTabFitsItsCaptionsAndValues)
{
    exec("INSERT INTO NORVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO) "
         "VALUES (9401, :1, :2, 12.34, 12.34)",
         {chave, QDate::currentDate()});
    mostra([&] {
        int vistas = 0;
        for (int i = 0; i < d->PageControl1->PageCount(); ++i) {
            d->PageControl1->SetActivePageIndex(i);
            ui::application().ProcessMessages();
            const auto problemas = platform::ui::layoutFaults(*d);
            EXPECT_TRUE(problemas.empty()) << d->PageControl1->Pages(i)->objectName().toStdString() << ": "
                                           << platform::ui::describe(problemas).toStdString();
            testsupport::grabToPng(*d, testsupport::grabPath("titulo-aba-" + d->PageControl1->Pages(i)->objectName()));
            ++vistas;
        }
        EXPECT_EQ(vistas, 13);
    });
}

#include "test_U_Titulo_Pagar_Detalhe_Abas.moc"
