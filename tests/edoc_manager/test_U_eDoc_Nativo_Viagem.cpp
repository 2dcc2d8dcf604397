// The trip tab on the demo's trip 9701 of romaneio 509: the freight letters and their reprint
// control, the entry notes of printed letters, undoing a CT-e's invoicing, the observations
// check, the fuelling orders, the conference report's lists, and the carriers' e-mail of the
// romaneio's twelve notes.

#include "invoices/FormFixture.h"

#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "erp/seed/SeedViagem.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "printing/U_eDocImpressaoDocumentos.h"

#include "platform/data/Errors.h"
#include "platform/report/TextMetrics.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

using platform::data::Value;

class Viagem : public SeededFixture {
protected:
    Viagem() : SeededFixture(30)
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        // Every preview's pages, as texts.
        dialogs.OnModal("F_Preview", [this](ui::Form& f) {
            if (auto* p = dynamic_cast<framework::TF_Preview*>(&f))
                if (const auto* doc = p->ppViewer1->document()) {
                    std::vector<QStringList> paginas;
                    for (const auto& pg : doc->pages) paginas.push_back(pg.texts());
                    previews.push_back(paginas);
                    ultimoDocumento = *doc;
                }
        });
    }
    ~Viagem() override
    {
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }

    // The trip tab's list with only these CT-e ticked.
    void marca(std::initializer_list<int> ctes)
    {
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagem));
        form->TabSheetCTe->SetTabVisible(false);
        form->TabSheetViagem->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetViagem);
        data::Query& q = form->Q_Viagem;
        q.Close();
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(std::find(ctes.begin(), ctes.end(), q.FieldByName("ID_CTE").AsInteger()) != ctes.end());
            q.Post();
        }
    }
    int emissoes(int carta)
    {
        return int(number("SELECT COUNT(*) FROM NORVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :1", {Value(carta)}));
    }
    // The texts of the last preview, all pages together.
    platform::report::Document ultimoDocumento;
    QString ultimo() const { return previews.empty() ? QString() : junta(previews.back()); }
    static QString junta(const std::vector<QStringList>& paginas)
    {
        QStringList t;
        for (const QStringList& p : paginas) t << p;
        return t.join('\n');
    }
    // The reprint question answered: Yes with the draft box as given, or No.
    void reimpressao(bool sim, bool rascunho)
    {
        dialogs.OnDialog("ReimpressaoCartaFrete", [this, sim, rascunho](QDialog& d) {
            ++perguntas;
            pergunta = static_cast<QMessageBox&>(d).text();
            auto* box = d.findChild<QCheckBox*>("chkModoRascunho");
            rascunhoPadrao = box && box->isChecked();
            if (box) box->setChecked(rascunho);
            return sim ? int(QMessageBox::Yes) : int(QMessageBox::No);
        });
    }

    QTemporaryDir host;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
    std::vector<std::vector<QStringList>> previews;
    int perguntas = 0;
    QString pergunta;
    bool rascunhoPadrao = false;
};

}  // namespace

TEST_F(Viagem, TheTripEntryAndTheRomaneioShowTheTripsCte)
{
    bool shown = false;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        shown = true;
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetViagem);
        EXPECT_EQ(form->Q_Viagem.RecordCount(), 4);
    });
    U_NORVA::LimpaClausulaIn(14);
    U_NORVA::InsereClausulaIn(14, double(erp::kViagem));
    form->gerenciarViagem();
    EXPECT_TRUE(shown);
    // The romaneio of the trip's orders links the trip tab to that trip.
    form->vincularViagemRomaneio(erp::kViagemRomaneio);
    EXPECT_EQ(form->v_id_viagem_romaneio, erp::kViagem);
    EXPECT_EQ(form->v_sequencial_romaneio_viagem, erp::kViagemRomaneio);
    EXPECT_TRUE(form->TabSheetViagem->TabVisible());
    EXPECT_EQ(form->Q_Viagem.RecordCount(), 4);
}

TEST_F(Viagem, ASecondPrintIsRefusedAsAnEmissionWithoutTheRightAndCountsWithIt)
{
    // First print: the authorised letter is recorded and printed as it is; the CT-e in typing
    // is refused and the own fleet's letter never printed.
    marca({erp::kCTeCarta, erp::kCTeDigitacao, erp::kCTeFrota});
    form->imprimeCartaFrete(false);
    EXPECT_TRUE(dialogs.Texts().contains("O CT-e 713 Não esta com situação Autorizada! Por favor Verifique."));
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].size(), 1u);   // one letter, one page
    EXPECT_FALSE(ultimo().contains("Sem Valor"));
    EXPECT_TRUE(ultimo().contains("0000000110712")) << ultimo().toStdString();
    EXPECT_EQ(emissoes(erp::kCartaFrete), 1);
    EXPECT_EQ(emissoes(erp::kCartaFreteFrota), 0);
    EXPECT_EQ(emissoes(erp::kCartaFreteDigitacao), 0);

    // A user without the right gets a copy marked "Sem Valor" at once, and nothing is recorded.
    exec("DELETE FROM NORVA_FIS.PARAMETROS_USUARIO_2VIA");
    reimpressao(true, false);
    marca({erp::kCTeCarta});
    form->imprimeCartaFrete(false);
    EXPECT_EQ(perguntas, 0);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_TRUE(ultimo().contains("Sem Valor"));
    // The mark hides nothing: it is drawn light and before every text it lies across.
    ASSERT_FALSE(ultimoDocumento.pages.empty());
    const auto& itens = ultimoDocumento.pages.front().items;
    int marcas = 0;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        const auto* marca = std::get_if<platform::report::TextItem>(&itens[i]);
        if (!marca || marca->text() != QLatin1String("Sem Valor")) continue;
        ++marcas;
        EXPECT_GE(marca->font.color.lightness(), 200);
        for (std::size_t j = 0; j < i; ++j)
            if (const auto* t = std::get_if<platform::report::TextItem>(&itens[j]); t && !t->text().isEmpty())
                EXPECT_FALSE(t->rect.intersects(marca->rect)) << "under the mark: " << t->text().toStdString();
    }
    EXPECT_EQ(marcas, 3);
    // Captions whole and fitting their boxes; document numbers, postcodes and phones masked.
    const QString texto = ultimo();
    for (const char* d : {"11.222.333/0001-81", "79002-000", "123.456.789-09", "44.555.666/0001-72", "(67) 9876-5432"})
        EXPECT_TRUE(texto.contains(QLatin1String(d))) << d << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("11222333000181")));
    for (const auto* legenda : {"VALOR COMBINADO", "SALDO A RECEBER"}) {
        int achadas = 0;
        for (const auto& item : itens)
            if (const auto* t = std::get_if<platform::report::TextItem>(&item); t && t->text() == QLatin1String(legenda)) {
                ++achadas;
                EXPECT_LE(platform::report::TextMetrics::width(t->font, t->text()), t->rect.width()) << legenda;
            }
        EXPECT_EQ(achadas, 3) << legenda;
    }
    EXPECT_EQ(emissoes(erp::kCartaFrete), 1);

    // With the right: the question, its draft box checked; a draft leaves no trace, a copy that
    // counts is recorded and printed clean, No prints nothing.
    exec("INSERT INTO NORVA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES ('NORVA$ADMIN')");
    const struct {
        bool sim, rascunho;
        std::size_t previews;
        bool semValor;
        int emissoes;
    } casos[] = {{true, true, 3, true, 1}, {true, false, 4, false, 2}, {false, false, 4, false, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(int(&c - casos));
        reimpressao(c.sim, c.rascunho);
        form->imprimeCartaFrete(false);
        EXPECT_TRUE(rascunhoPadrao);
        EXPECT_EQ(pergunta, "Carta Frete  Nº [110712] já impressa.\rDeseja reimprimir?");
        ASSERT_EQ(previews.size(), c.previews);
        if (c.sim) {
            EXPECT_EQ(ultimo().contains("Sem Valor"), c.semValor);
        }
        EXPECT_EQ(emissoes(erp::kCartaFrete), c.emissoes);
    }
    EXPECT_EQ(perguntas, 3);

    // A CT-e in typing in a contingency mode has its letter.
    exec("UPDATE NORVA_FIS.CTE SET FORMA_EMISSAO = 5 WHERE ID_CTE = :1", {Value(erp::kCTeDigitacao)});
    marca({erp::kCTeDigitacao});
    form->imprimeCartaFrete(false);
    EXPECT_EQ(emissoes(erp::kCartaFreteDigitacao), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Viagem, TheLetterReadsAsAContractWithACiotAndAsALetterWithout)
{
    marca({erp::kCTeCartaCiot, erp::kCTeCarta});
    form->imprimeCartaFrete(false);
    ASSERT_EQ(previews.size(), 1u);
    ASSERT_EQ(previews[0].size(), 2u);
    const QString ciot = previews[0][0].join('\n'), carta = previews[0][1].join('\n');
    EXPECT_TRUE(ciot.contains("CONTRATO DE TRANSPORTES")) << ciot.toStdString();
    EXPECT_TRUE(ciot.contains("REGISTRO NO CIOT: 123456789012"));
    EXPECT_FALSE(ciot.contains("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"));
    EXPECT_TRUE(carta.contains("CARTA FRETE")) << carta.toStdString();
    EXPECT_TRUE(carta.contains("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"));
    EXPECT_FALSE(carta.contains("CONTRATO DE TRANSPORTES"));
    // The balance: 1,440.00 less INSS 30, SEST/SENAT 12, advance 500, toll 42.50 and insurance 15.
    EXPECT_TRUE(carta.contains("840,50")) << carta.toStdString();
    // The carrier whose letters go without the header: with a CIOT the header stays, the title goes.
    exec("UPDATE NORVA_VEN.PARAMETROS SET SEQUENCIAL_TRANSPORTADORA = 997005, RETIRAR_CABECALHO_CARTA_FRETE = 1 "
         "WHERE CODIGO_EMPRESA = 1");
    exec("DELETE FROM NORVA_FIS.PARAMETROS_USUARIO_2VIA");
    form->imprimeCartaFrete(false);
    ASSERT_EQ(previews.size(), 2u);
    const QString semCabecalho = previews[1][1].join('\n'), comCiot = previews[1][0].join('\n');
    EXPECT_FALSE(semCabecalho.contains("ADIANTAMENTO DE FRETE"));
    EXPECT_TRUE(comCiot.contains("ADIANTAMENTO DE FRETE"));
    EXPECT_FALSE(comCiot.contains("CONTRATO DE TRANSPORTES"));
}

TEST_F(Viagem, OnlyLettersWithoutAnEntryNoteGetOneFromTheDatabase)
{
    marca({erp::kCTeCartaCiot});
    form->imprimeCartaFrete(false);
    form->geraNotaEntradaCartaFrete();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1", {Value(erp::kCartaFreteCiot)}), 1);
    // One letter printed before, whose note exists, and a new one: the package runs once, for the
    // new letter (a second call for the old one would be refused).
    exec("DELETE FROM NORVA_FIS.PARAMETROS_USUARIO_2VIA");
    marca({erp::kCTeCartaCiot, erp::kCTeCarta});
    form->imprimeCartaFrete(false);
    ASSERT_NO_THROW(form->geraNotaEntradaCartaFrete());
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE IS NOT NULL"), 2);
    EXPECT_EQ(scalar("SELECT ESPECIE || '/' || CODIGO_FORNECEDOR || '/' || VALOR_TOTAL FROM NORVA_MAT.NOTA_ENTRADA "
                     "WHERE SEQUENCIAL_CARTA_FRETE = :1",
                     {Value(erp::kCartaFrete)})
                  .toString(),
              "CF/997001/1440");
}

TEST_F(Viagem, TheDocumentsButtonPrintsTheCompanionsThenGeneratesTheLettersEntryNotes)
{
    marca({erp::kCTeCarta});
    int mostrado = 0;
    dialogs.OnModal("F_eDocImpressaoDocumentos", [&](ui::Form& f) {
        auto& d = static_cast<printing::TF_eDocImpressaoDocumentos&>(f);
        ++mostrado;
        // The letter alone, previewed: the contract models are the printing form's own tests.
        for (ui::CheckBox* c : {d.chkContrato, d.chkDeclaracao, d.chkAbastecimento}) c->SetChecked(false);
        EXPECT_TRUE(d.chkCartaFrete->Checked());
        d.B_Visualiza->Click();
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1", {Value(erp::kCartaFrete)}), 0);
        f.SetModalResult(ui::mrCancel);
    });
    form->btnDocumentosClick(form->btnDocumentos);
    EXPECT_EQ(mostrado, 1);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(ultimo().contains("CARTA FRETE"));
    EXPECT_EQ(emissoes(erp::kCartaFrete), 1);
    EXPECT_EQ(number("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 16"), erp::kCTeCarta);
    // Once the form closes, the letter just printed has its entry note.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :1", {Value(erp::kCartaFrete)}), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(Viagem, UndoingAnInvoicingGivesTheOrderBackToTheTrip)
{
    // An authorised CT-e is refused and stays.
    marca({erp::kCTeCarta});
    EXPECT_THROW(form->btnDesfazerFaturamentoCTeClick(nullptr), data::Abort);
    EXPECT_TRUE(dialogs.Texts().contains("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {Value(erp::kCTeCarta)}), 1);

    // A letter with an entry note: the database refuses, the tick comes back, nothing changes.
    exec("INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, SITUACAO, ORIGEM, SEQUENCIAL_CARTA_FRETE) "
         "VALUES (997999, 1, 'A', 'C', :1)",
         {Value(erp::kCartaFreteDigitacao)});
    marca({erp::kCTeDigitacao});
    dialogs.Answer(ui::mrYes);
    EXPECT_THROW(form->btnDesfazerFaturamentoCTeClick(nullptr), data::DatabaseError);
    ASSERT_TRUE(form->Q_Viagem.Locate("ID_CTE", {Value(erp::kCTeDigitacao)}));
    EXPECT_EQ(form->Q_Viagem.FieldByName("SEL").AsInteger(), 1);
    EXPECT_TRUE(form->btnEnvia->isEnabled());
    exec("DELETE FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 997999");

    // Undone: the CT-e and its letter go, its order waits on the trip, the trip is not invoiced.
    dialogs.Answer(ui::mrYes);
    form->btnDesfazerFaturamentoCTeClick(nullptr);
    EXPECT_TRUE(dialogs.Texts().contains("Processamento Concluído!"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {Value(erp::kCTeDigitacao)}), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIS.CTE_CARTA_FRETE WHERE ID_CTE = :1", {Value(erp::kCTeDigitacao)}), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE_VIAGEM = :1 AND ID_CTE = 0",
                     {Value(erp::kViagem)}),
              1);
    EXPECT_EQ(number("SELECT FATURADA FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :1", {Value(erp::kViagem)}), 0);
    EXPECT_EQ(form->Q_Viagem.RecordCount(), 3);
    EXPECT_EQ(number("SELECT SEQUENCIAL_ROMANEIO FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :1", {Value(erp::kViagem)}),
              erp::kViagemRomaneio);
}

TEST_F(Viagem, UndoingOnTheRomaneioUnlinksTheTripItEmpties)
{
    // The trip's other CT-e undone before: only the one in typing is left.
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'D'");
    for (int cte : {erp::kCTeCartaCiot, erp::kCTeCarta, erp::kCTeFrota})
        exec("BEGIN NORVA_FIS.PKG_CTE.DESFATURAR_CTE(:1, :2); END;", {Value(erp::kViagem), Value(cte)});
    // Opened on the romaneio: its notes, the first list of the form, carry no CT-e; the first
    // row links the trip tab.
    form->TabSheetCTe->SetTabVisible(false);
    U_NORVA::LimpaClausulaIn(14);
    U_NORVA::InsereClausulaIn(14, double(erp::kViagemRomaneio));
    form->Q_Romaneio.Open();
    ASSERT_EQ(form->v_id_viagem_romaneio, erp::kViagem);
    ASSERT_EQ(form->Q_Viagem.RecordCount(), 1);
    form->Q_Viagem.Edit();
    form->Q_Viagem.FieldByName("SEL").SetAsInteger(1);
    form->Q_Viagem.Post();
    form->PageControl1->SetActivePage(form->TabSheetViagem);
    dialogs.Answer(ui::mrYes);
    form->btnDesfazerFaturamentoCTeClick(nullptr);
    EXPECT_TRUE(scalar("SELECT SEQUENCIAL_ROMANEIO FROM NORVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = :1", {Value(erp::kViagem)}).isNull());
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE_VIAGEM = :1 AND ID_CTE = 0", {Value(erp::kViagem)}), 4);
}

TEST_F(Viagem, ObservationsOnlyForCteInTyping)
{
    marca({erp::kCTeCarta, erp::kCTeDigitacao});
    EXPECT_THROW(form->btnObservacoesViagemClick(nullptr), data::Abort);
    EXPECT_TRUE(dialogs.Texts().contains(
        "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"));
    marca({});
    EXPECT_THROW(form->btnObservacoesViagemClick(nullptr), data::Abort);
    EXPECT_TRUE(dialogs.Texts().contains("Selecione um conhecimento para prosseguir!"));
    bool shown = false;
    dialogs.OnModal("F_eDocObservacao", [&](ui::Form&) {
        shown = true;
        EXPECT_EQ(form->Q_Observacoes.FieldByName("OBSERVACOES").AsString(), "CARGA REFRIGERADA A -18 GRAUS");
    });
    marca({erp::kCTeDigitacao});
    form->btnObservacoesViagemClick(nullptr);
    EXPECT_TRUE(shown);
}

TEST_F(Viagem, TheFuellingOrdersLeaveOutCancelledOnesAndDivideEveryOther)
{
    marca({erp::kCTeCarta});
    form->previewAbastecimentoViagem(false);
    ASSERT_EQ(previews.size(), 1u);
    const QString texto = ultimo();
    EXPECT_TRUE(texto.contains("5001"));
    EXPECT_TRUE(texto.contains("5002"));
    EXPECT_FALSE(texto.contains("5003")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("300 LITROS"));
    EXPECT_TRUE(texto.contains("COMPLETAR O TANQUE"));
    EXPECT_TRUE(texto.contains("Motorista: JOAO DA SILVA MOTORISTA"));
    EXPECT_TRUE(texto.contains("CPF: 123.456.789-09")) << texto.toStdString();
    form->Q_CTE_Viagem_Abastecimento.First();
    form->ppDetailBand12BeforePrint();
    EXPECT_TRUE(form->ppLinhaDivisoria->Visible);
    form->Q_CTE_Viagem_Abastecimento.Next();
    form->ppDetailBand12BeforePrint();
    EXPECT_FALSE(form->ppLinhaDivisoria->Visible);
    // Orders with an entry note are done with.
    exec("UPDATE NORVA_FIS.CTE_VIAGEM_ABASTECIMENTO SET SEQUENCIAL_NOTA_ENTRADA = 1");
    form->previewAbastecimentoViagem(false);
    EXPECT_EQ(previews.size(), 1u);
    EXPECT_TRUE(dialogs.Texts().contains("Não foi Encontrado Dados para a Impressão!"));
}

TEST_F(Viagem, TheConferenceReportListsTheDocumentsServicesAndVehicles)
{
    U_NORVA::LimpaClausulaIn(5);
    U_NORVA::InsereClausulaIn(5, double(erp::kCTeDigitacao));
    form->previewDacteConferencia(0);
    ASSERT_EQ(previews.size(), 1u);
    const QString texto = ultimo();
    const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                 {Value(erp::kViagemPrimeiraNota + 2)})
                              .toString();
    EXPECT_TRUE(texto.contains(chave)) << texto.toStdString();
    EXPECT_TRUE(texto.contains("ROMANEIO DE CARGA PROPRIO"));
    EXPECT_TRUE(texto.contains("55666777000181"));
    EXPECT_TRUE(texto.contains("FRETE PESO"));
    EXPECT_TRUE(texto.contains("150,50"));
    EXPECT_TRUE(texto.contains("Cavalo Mecânico"));
    EXPECT_TRUE(texto.contains("Tração"));
    EXPECT_TRUE(texto.contains("27.000"));
    EXPECT_TRUE(texto.contains("114,06")) << texto.toStdString();   // the ICMS of 950.50 at 12 %
}

namespace {

class EmailTransportadora : public Viagem {
protected:
    // The romaneio's notes as the selection, all but the last one.
    data::Query& selecao(int notas = erp::kViagemNotas - 1)
    {
        U_NORVA::LimpaClausulaIn(1);
        for (int n = 0; n < notas; ++n) U_NORVA::InsereClausulaIn(1, double(erp::kViagemPrimeiraNota + n));
        form->Q_NFeSelecionada.Close();
        form->Q_NFeSelecionada.Open();
        return form->Q_NFeSelecionada;
    }
    QString envia(data::Query& q)
    {
        form->RichProgresso->Clear();
        form->EnviarEmailTransportadora(q);
        return form->RichProgresso->Lines().join('\n');
    }
    struct Notificacao {
        QString destino, assunto, mensagem, chave;
        QStringList anexos;
    };
    std::vector<Notificacao> fila()
    {
        std::vector<Notificacao> r;
        auto st = conn->prepare("SELECT ID_NOTIFICACAO, DESTINATARIO, ASSUNTO, MENSAGEM, CHAVE FROM NORVA.NOTIFICACAO "
                                "WHERE ID_PROCESSO_NOTIFICACAO = 53 ORDER BY ID_NOTIFICACAO");
        st->execute();
        while (st->fetch()) {
            Notificacao n{st->value(1).toString(), st->value(2).toString(), st->value(3).toString(), st->value(4).toString(), {}};
            auto a = conn->prepare("SELECT NOME_ARQUIVO, ANEXO FROM NORVA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :1 "
                                   "ORDER BY ID_NOTIFICACAO_ANEXO");
            a->bind(0, st->value(0));
            a->execute();
            while (a->fetch()) {
                n.anexos << a->value(0).toString();
                const QByteArray bytes = a->value(1).toBytes();
                if (n.anexos.back().endsWith(".pdf")) EXPECT_TRUE(bytes.startsWith("%PDF"));
                else EXPECT_TRUE(bytes.contains("<nfeProc")) << n.anexos.back().toStdString();
            }
            r.push_back(n);
        }
        return r;
    }
    QString chave(int n)
    {
        return scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Value(erp::kViagemPrimeiraNota + n)})
            .toString();
    }
};

}  // namespace

TEST_F(EmailTransportadora, TwelveNotesGiveTwoMessagesPerAddressWithTheSelectedNotesAttached)
{
    // Any type of address of the carrier's entity gets its own messages.
    exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
         "VALUES (997062, 997003, 'FI', 'financeiro@pantanal.com.br')");
    const QString progresso = envia(selecao());
    const auto f = fila();
    ASSERT_EQ(f.size(), 4u) << progresso.toStdString();
    const QString empresa = scalar("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // The part of ten notes to each address, then the part of two.
    const QStringList destinos{"expedicao@pantanal.com.br", "financeiro@pantanal.com.br"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Notificacao& n = f[std::size_t(i)];
        EXPECT_EQ(n.destino, destinos[i % 2]);
        EXPECT_EQ(n.assunto, "Romaneio 509 - " + empresa);
        EXPECT_TRUE(n.mensagem.startsWith("Prezados TRANSPORTADORA PANTANAL LTDA,\r\n\r\nSeguem as notas do romaneio 509, veículo "
                                          "ABC1D23:\r\n\r\n     Pedido: "))
            << n.mensagem.toStdString();
        EXPECT_TRUE(n.mensagem.endsWith("Atenciosamente,\r\n" + empresa));
        const bool primeira = i < 2;
        EXPECT_EQ(int(n.mensagem.count("Chave de Acesso: ")), primeira ? 10 : 2);
        EXPECT_EQ(n.mensagem.contains("CONTINUE..."), primeira);
        // The unselected twelfth note is listed, not attached.
        EXPECT_EQ(n.anexos.size(), primeira ? 20 : 2);
        EXPECT_EQ(n.anexos.value(0), chave(primeira ? 0 : 10) + ".xml");
        EXPECT_EQ(n.anexos.value(1), chave(primeira ? 0 : 10) + ".pdf");
        EXPECT_TRUE(n.mensagem.contains("     Chave de Acesso: " + chave(primeira ? 9 : 11) + "\r\n"));
        // The notification belongs to a note it lists.
        EXPECT_EQ(n.chave, QString::number(erp::kViagemPrimeiraNota + (primeira ? 9 : 10)));
    }
    EXPECT_TRUE(f[0].mensagem.contains("     Nota: 10921\r\n     Data: 10/12/2026\r\n"));
    EXPECT_EQ(progresso, "Enviando e-mail para Transportadora ...\n"
                         "E-mail do Romaneio (509) enviado para Transportadora (9731).\n"
                         "E-mail do Romaneio (509) enviado para Transportadora (9731).\n"
                         "Envio de email para Transportadora finalizado.");
}

// Whatever else the run selected after the romaneio's notes (here a note of another company,
// in no romaneio, last in the selection), each notification names a note it lists and that
// note's company, on both managers.
TEST_F(EmailTransportadora, EachNotificationNamesANoteItListsAndThatNotesCompany)
{
    constexpr int kOutra = 995999;
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, "
         "FORMA_EMISSAO, EMITENTE, ORIGEM, TIPO_DOCUMENTO, DATA_CRIACAO) VALUES (:1, :2, 77001, '1', 'NFE', 'A', 1, 0, 'A', 1, "
         "SYSDATE + 30)",
         {Value(kOutra), Value(erp::kFormularioEmpresa)});
    TF_eDoc* servidor = ui::CreateForm<TF_eDoc>(nullptr);
    const std::pair<const char*, TF_eDoc_Gerenciador*> formularios[] = {{"nativo", form}, {"servidor", servidor}};
    for (const auto& [nome, f] : formularios) {
        SCOPED_TRACE(nome);
        exec("DELETE FROM NORVA.NOTIFICACAO_ANEXO");
        exec("DELETE FROM NORVA.NOTIFICACAO");
        U_NORVA::LimpaClausulaIn(1);
        for (int n = 0; n < erp::kViagemNotas - 1; ++n) U_NORVA::InsereClausulaIn(1, double(erp::kViagemPrimeiraNota + n));
        U_NORVA::InsereClausulaIn(1, double(kOutra));
        f->Q_NFeSelecionada.Close();
        f->Q_NFeSelecionada.Open();
        f->Q_NFeSelecionada.Last();
        ASSERT_EQ(f->Q_NFeSelecionada.FieldByName("ID_NOTA_FISCAL").AsInteger(), kOutra);
        f->EnviarEmailTransportadora(f->Q_NFeSelecionada);
        auto st = conn->prepare("SELECT CHAVE, CODIGO_EMPRESA, REMETENTE FROM NORVA.NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 53 "
                                "ORDER BY ID_NOTIFICACAO");
        st->execute();
        QStringList chaves, empresas, remetentes;
        while (st->fetch()) {
            chaves << st->value(0).toString();
            empresas << QString::number(st->value(1).toDouble());
            remetentes << st->value(2).toString();
        }
        // The part of ten notes to each of the carrier's two addresses, then the part of the
        // eleventh and twelfth: each names the last of its notes the run sent.
        const QString primeira = QString::number(erp::kViagemPrimeiraNota + 9);
        const QString segunda = QString::number(erp::kViagemPrimeiraNota + 10);
        EXPECT_EQ(chaves, (QStringList{primeira, segunda})) << chaves.join(',').toStdString();
        EXPECT_EQ(empresas, (QStringList{"1", "1"}));
        const QString remetente = scalar("SELECT MAIL_FATURAMENTO_SAIDA FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        EXPECT_EQ(remetentes, (QStringList{remetente, remetente}));
    }
    delete servidor;
}

TEST_F(EmailTransportadora, PlaceholdersWithoutDataAndCarriersWithoutTextOrAddress)
{
    // No plate: the placeholder is written as nothing; the notes list goes only into the message.
    exec("UPDATE NORVA_VEN.ROMANEIO SET PLACA_VEICULO = NULL WHERE SEQUENCIAL_ROMANEIO = :1", {Value(erp::kViagemRomaneio)});
    exec("UPDATE NORVA.AUTO_TEXTO SET ASSUNTO = 'Placa <PLACA_VEICULO> <lista_dados_notas>' WHERE ID_AUTO_TEXTO = 997050");
    envia(selecao(10));
    auto f = fila();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].assunto, "Placa  <lista_dados_notas>");
    EXPECT_TRUE(f[0].mensagem.contains("veículo :\r\n")) << f[0].mensagem.toStdString();

    // No authorised note in the selection: nothing at all.
    exec("DELETE FROM NORVA.NOTIFICACAO");
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE SEQUENCIAL_ROMANEIO = :1", {Value(erp::kViagemRomaneio)});
    EXPECT_TRUE(envia(selecao()).isEmpty());
    EXPECT_TRUE(fila().empty());
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE SEQUENCIAL_ROMANEIO = :1", {Value(erp::kViagemRomaneio)});

    // A carrier without addresses, then without its text: one line each, nothing queued.
    exec("DELETE FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 997003");
    QString progresso = envia(selecao(1));
    EXPECT_TRUE(progresso.contains("Nenhum e-mail da Transportadora (9731) configurado!")) << progresso.toStdString();
    exec("UPDATE NORVA_VEN.TRANSPORTADORA SET ID_AUTO_TEXTO = NULL WHERE SEQUENCIAL_TRANSPORTADORA = :1",
         {Value(erp::kViagemTransportadora)});
    progresso = envia(selecao(1));
    EXPECT_TRUE(progresso.contains("Texto de E-mail da Transportadora (9731) não configurado!")) << progresso.toStdString();
    EXPECT_TRUE(progresso.endsWith("Envio de email para Transportadora finalizado."));
    EXPECT_TRUE(fila().empty());
}
