// NF-e in EPEC contingency through the in-process manager and the fake tax authority: "Envia"
// in EPEC mode sends each note's EPEC event to the national environment (registered or
// refused); the EPEC dialog, back in normal mode, transmits the ticked notes with the XML the
// EPEC covered, and a note whose EPEC the authority does not know yet stays in processing.

#include "EnvioNFeFixture.h"

#include "erp/packages/pkg_nota_fiscal_geracao.h"
#include "erp/packages/pkg_rpl.h"

#include "edoc_control/U_eDocContingenciaEPEC.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <map>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using edoc_control::TF_eDocContingenciaEPEC;
using fakes::FakeSefazEventos;

class Epec : public edoctest::EnvioNFeFixture {
protected:
    Epec()
    {
        // The issuer's CNPJ, as the company's e-document values give it.
        form->spdNFe().CNPJ = QStringLiteral("11222333000181");
        QFile f(host.filePath("servidores.txt"));
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(("uf AN AN\nws AN 2 RecepcaoEvento " + sefaz.urlEvento() + "\n").toUtf8());
    }
    // The mode chosen in the selector and switched on the component, as the user does.
    void modo(const QString& m)
    {
        if (form->comboModo->findText(m) < 0) form->comboModo->addItem(m);
        form->comboModo->setCurrentText(m);
        form->alterarModoNFe(m);
        if (m != QLatin1String("Normal")) {
            form->ComboBoxMotivoContingencia->SetItems({QStringLiteral("Serviço da SEFAZ paralisado")});
            form->ComboBoxMotivoContingencia->SetItemIndex(0);
        }
    }
    void emiteEmEpec(int id)
    {
        manager({id}, [&] {
            modo(QStringLiteral("EPEC"));
            form->btnEnvia->Click();
            progresso = form->RichProgresso->Lines();
        });
    }
    // Opens the EPEC dialog in normal mode, ticks only `ids` and presses "&Transmitir" (or
    // "&Resolver", which has the database regenerate the notes first).
    void transmite(const std::vector<int>& ids, bool regenerar = false)
    {
        manager({ids.empty() ? 996001 : ids.front()}, [&] {
            modo(QStringLiteral("Normal"));
            dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form& f) {
                auto* d = static_cast<TF_eDocContingenciaEPEC*>(&f);
                listados.clear();
                for (d->Q_Nota.First(); !d->Q_Nota.Eof(); d->Q_Nota.Next())
                    listados << d->Q_Nota.FieldByName("ID_NOTA_FISCAL").AsInteger();
                d->b_DesmarcarTodos->Click();
                for (int id : ids) {
                    ASSERT_TRUE(d->Q_Nota.Locate("ID_NOTA_FISCAL", {data::Value(id)}));
                    d->Q_Nota.Edit();
                    d->Q_Nota.FieldByName("SEL").SetAsInteger(1);
                    d->Q_Nota.Post();
                }
                // As Qt delivers the click: an error goes to the error form.
                ui::run([&] { (regenerar ? d->b_Resolver : d->B_Grava)->Click(); });
                log = d->RichProgresso->Lines();
                enviados = d->lblEnviados->Caption();
                autorizados = d->lblAutorizados->Caption();
                erros = d->lblErros->Caption();
                botoesLigados = d->B_Grava->isEnabled() && d->b_Resolver->isEnabled();
                depois.clear();
                for (d->Q_Nota.First(); !d->Q_Nota.Eof(); d->Q_Nota.Next())
                    depois[d->Q_Nota.FieldByName("ID_NOTA_FISCAL").AsInteger()] = d->Q_Nota.FieldByName("SITUACAO").AsString();
            });
            form->btnContingencia->Click();
        });
    }
    QList<int> clausula(int chave)
    {
        QList<int> r;
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.SetText(QStringLiteral("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = :C ORDER BY NUMERO"));
        q.ParamByName("C").SetAsInteger(chave);
        for (q.Open(); !q.Eof(); q.Next()) r << q.Fields(0).AsInteger();
        return r;
    }
    QString chave(int id)
    {
        return scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    }

    QList<int> listados;
    QStringList log;
    QString enviados, autorizados, erros;
    std::map<int, QString> depois;   // the list as the dialog shows it after the run
    bool botoesLigados = false;
};

TEST_F(Epec, InEpecModeTheNoteGoesAsItsEventToTheNationalEnvironmentAndWaitsInProcessing)
{
    emiteEmEpec(996001);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "P") << progresso.join('\n').toStdString();
    EXPECT_EQ(e.forma, 4);
    const QString k = chave(996001);
    ASSERT_EQ(k.size(), 44);
    EXPECT_EQ(k.mid(34, 1), "4");
    // The event at the national environment, none of the authorisation batch.
    const auto eventos = sefaz.eventos().registrados(k);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].tpEvento, "110140");
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    // The note the EPEC covers is kept, signed, for its later transmission.
    EXPECT_TRUE(e.xml.contains("<enviNFe")) << e.xml.left(200).toStdString();
    EXPECT_TRUE(e.xml.contains("Id=\"NFe" + k + "\""));
    EXPECT_TRUE(e.xml.contains("<tpEmis>4</tpEmis>"));
    EXPECT_TRUE(progresso.join('\n').contains("NFe emitida em Contingência EPEC")) << progresso.join('\n').toStdString();
    EXPECT_TRUE(progresso.join('\n').contains("protocolo do EPEC " + eventos[0].nProt));
}

TEST_F(Epec, ARefusedEpecPutsTheNoteBackInTypingInItsNormalForm)
{
    sefaz.eventos().enfileira(FakeSefazEventos::Resultado::EpecBloqueado);
    emiteEmEpec(996001);
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "D");
    EXPECT_EQ(e.forma, 1);
    EXPECT_TRUE(e.xml.isEmpty());
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    EXPECT_TRUE(progresso.contains("NFe 11001: EPEC recusado pela SEFAZ: 142 - Rejeicao: Ambiente de Contingencia EPEC "
                                   "bloqueado para o Emitente"))
        << progresso.join('\n').toStdString();
}

TEST_F(Epec, TheDialogTransmitsTheTickedNoteInNormalModeWithTheXmlItsEpecCovers)
{
    emiteEmEpec(996001);
    const QString k = chave(996001);
    ASSERT_EQ(estado(996001).situacao, "P");
    sefaz.limpaRequisicoes();
    transmite({996001});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The note and the two the demo left in EPEC are listed.
    EXPECT_EQ(listados, QList<int>({996001, 980001, 980002}));
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "A") << log.join('\n').toStdString();
    EXPECT_FALSE(e.protocolo.isEmpty());
    EXPECT_EQ(chave(996001), k);
    EXPECT_TRUE(e.xml.contains("<nfeProc")) << e.xml.left(200).toStdString();
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    // Only the ticked note was handed over and stays in sight; the others wait as they were.
    EXPECT_EQ(clausula(1), QList<int>({996001}));
    EXPECT_EQ(clausula(2), QList<int>({996001}));
    EXPECT_EQ(estado(980001).situacao, "P");
    // The manager's log copied, then the end; the counters never pass the total.
    EXPECT_TRUE(log.join('\n').contains("Transmitindo NFe emitidas em contingência EPEC...")) << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "Processo Concluído");
    EXPECT_EQ(enviados, "3 / 3");
    EXPECT_TRUE(botoesLigados);
    // The list read again: the note authorised stays in sight, counted as such.
    EXPECT_EQ(depois[996001], "A");
    EXPECT_EQ(autorizados, "1");
    EXPECT_EQ(erros, "2");
    // "&Transmitir" leaves the note's data as it was.
    EXPECT_TRUE(erp::chamadasGeracaoNFe(*conn).empty());
}

TEST_F(Epec, ANoteWhoseEpecTheAuthorityDoesNotKnowStaysInProcessingWithTheAdvice)
{
    emiteEmEpec(996001);
    // The authority has not shared the EPEC yet.
    sefaz.eventos().limpa();
    transmite({996001});
    const Estado e = estado(996001);
    EXPECT_EQ(e.situacao, "P") << log.join('\n').toStdString();
    EXPECT_EQ(e.forma, 4);
    EXPECT_TRUE(e.xml.contains("<enviNFe"));
    EXPECT_TRUE(log.join('\n').contains("468")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.join('\n').contains("Por Favor Aguarde o Compartilhamento do Evento EPEC"));
}

TEST_F(Epec, TheDialogOpensOnlyInNormalModeAndItsMarksFollowTheButtons)
{
    // Another company's note in EPEC is not this manager's to transmit.
    exec("INSERT INTO NORVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, CHAVE_ACESSO, SITUACAO, FORMA_EMISSAO) "
         "SELECT ID_NOTA_FISCAL + 10, 2, NUMERO_DOCUMENTO, CHAVE_ACESSO, 'P', 4 FROM NORVA_NFE.NOTA_FISCAL "
         "WHERE ID_NOTA_FISCAL = (SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND SITUACAO = 'P')");
    bool aberto = false;
    manager({996001}, [&] {
        modo(QStringLiteral("EPEC"));
        dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form&) { aberto = true; });
        dialogs.Clear();
        // As Qt delivers the click: the refusal ends it silently.
        EXPECT_FALSE(ui::run([&] { form->btnContingencia->Click(); }));
        EXPECT_FALSE(aberto);
        EXPECT_TRUE(dialogs.Texts().contains("A forma de emissão deve estar no Modo Normal para realizar as transmissões. "
                                             "Por Favor Verifique"))
            << dialogs.Texts().join('|').toStdString();

        modo(QStringLiteral("Normal"));
        QList<int> marcas;
        dialogs.OnModal("F_eDocContingenciaEPEC", [&](ui::Form& f) {
            aberto = true;
            auto* d = static_cast<TF_eDocContingenciaEPEC*>(&f);
            const auto leMarcas = [&] {
                marcas.clear();
                for (d->Q_Nota.First(); !d->Q_Nota.Eof(); d->Q_Nota.Next()) marcas << d->Q_Nota.FieldByName("SEL").AsInteger();
            };
            leMarcas();
            EXPECT_EQ(marcas, QList<int>({1, 1}));   // the demo's two, in processing
            d->b_DesmarcarTodos->Click();
            d->Q_Nota.First();
            d->Q_Nota.Edit();
            d->Q_Nota.FieldByName("SEL").SetAsInteger(1);
            d->Q_Nota.Post();
            d->b_InverterSelecao->Click();
            leMarcas();
            EXPECT_EQ(marcas, QList<int>({0, 1}));
            EXPECT_EQ(d->lblEnviados->Caption(), "0 / 2");
            EXPECT_EQ(d->lblErros->Caption(), "2");
        });
        form->btnContingencia->Click();
    });
    EXPECT_TRUE(aberto);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Nothing was written for the marks.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND SITUACAO = 'P'"), 3);
}

TEST_F(Epec, WithNothingTickedARunEmptiesTheKeysAndStillHandsTheListOver)
{
    U_NORVA::InsereClausulaIn(10, 12345.0);
    U_NORVA::InsereClausulaIn(1, 980001.0);
    sefaz.limpaRequisicoes();
    transmite({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(clausula(1).isEmpty());
    EXPECT_TRUE(clausula(10).isEmpty());
    EXPECT_TRUE(clausula(2).isEmpty());
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    EXPECT_TRUE(log.join('\n').contains("Nenhuma NFe em contingência EPEC selecionada.")) << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "Processo Concluído");
    EXPECT_EQ(estado(980001).situacao, "P");
}

// "&Resolver" has the database rebuild each ticked note with the items of its origin document,
// inside the replication mode; items of another document are not touched.
TEST_F(Epec, ResolverRegeneratesTheNoteWithTheItemsOfItsOrigin)
{
    const auto sql = [&](const std::string& s) { erp::exec(*conn, s); };
    // One document 77001 with items of every origin's table, and 77002 beside it.
    for (int doc : {77001, 77002}) {
        const int k = doc == 77001 ? 0 : 50;
        const auto n = [&](int v) { return std::to_string(v + k); };
        sql("INSERT INTO NORVA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, ID_ITEM_SAIDA_PRODUTO) "
            "VALUES (" + std::to_string(doc) + ", 1, " + n(501) + ")");
        sql("INSERT INTO NORVA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA) VALUES (" + n(601) + ", " +
            std::to_string(doc) + ")");
        sql("INSERT INTO NORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (" + n(701) + ", " +
            std::to_string(doc) + ")");
        sql("INSERT INTO NORVA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, ID_ESPECIE_GADO) "
            "VALUES (" + n(801) + ", " + std::to_string(doc) + ", 1)");
        sql("INSERT INTO NORVA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA) VALUES (" + n(901) +
            ", " + std::to_string(doc) + ")");
        sql("INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
            "CODIGO_CLIENTE) VALUES (" + n(1001) + ", " + std::to_string(doc) + ", 1, 1)");
        sql("INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA VALUES (" + n(1101) + ", " + n(1001) + ", 5)");
        sql("INSERT INTO NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
            "SEQUENCIAL_PRODUTO) VALUES (" + n(1201) + ", " + n(1101) + ", 1)");
        sql("INSERT INTO NORVA_MAT.NOTA_DEVOLUCAO VALUES (" + n(1301) + ", " + std::to_string(doc) + ")");
        sql("INSERT INTO NORVA_MAT.ENTRADA_NOTA_DEVOLUCAO VALUES (" + n(1401) + ", " + n(1301) + ")");
        sql("INSERT INTO NORVA_PEC.ITEM_NOTA_DEVOLUCAO VALUES (" + n(1501) + ", " + n(1301) + ")");
    }
    const struct {
        const char* origem;
        std::vector<std::string> itens;
    } casos[] = {
        {"F", {"501"}},   {"A", {"601"}},          {"ES", {"701"}}, {"FEA", {"801"}},
        {"FEM", {"901"}}, {"FE", {"801", "901"}}, {"DS", {"1201"}}, {"DE", {"1501"}},
        {"X", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.origem);
        erp::exec(*conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 77001, ORIGEM = :1 WHERE ID_NOTA_FISCAL = 980001",
                  {data::Value(QString::fromLatin1(c.origem))});
        const std::size_t antes = erp::chamadasGeracaoNFe(*conn).size();
        const std::size_t replicacaoAntes = erp::chamadasReplicacao(*conn).size();
        transmite({980001}, true);
        std::vector<std::string> chamadas = erp::chamadasGeracaoNFe(*conn);
        chamadas.erase(chamadas.begin(), chamadas.begin() + long(antes));
        std::vector<std::string> esperadas{std::string("gerar_nfe 77001 ") + c.origem};
        for (const std::string& i : c.itens) esperadas.push_back("gerar_item_nfe " + i + " " + c.origem);
        EXPECT_EQ(chamadas, esperadas);
        // The replication mode switched on for the regeneration and off again.
        const std::vector<std::string> replicacao = erp::chamadasReplicacao(*conn);
        ASSERT_GE(replicacao.size(), replicacaoAntes + 2);
        EXPECT_EQ(replicacao[replicacaoAntes], "enable");
        EXPECT_EQ(replicacao[replicacaoAntes + 1], "disable");
        EXPECT_FALSE(erp::modoReplicacao(*conn));
        EXPECT_EQ(clausula(1), QList<int>({980001}));
        EXPECT_TRUE(log.join('\n').contains("Transmitindo NFe emitidas em contingência EPEC...")) << log.join('\n').toStdString();
    }
}

// A regeneration the database refuses stops the run at that note: the notes before it stay
// under keys 1 and 2, nothing is sent, the error reaches the error form and the buttons come
// back.
TEST_F(Epec, ARefusedRegenerationStopsTheRunAtThatNote)
{
    erp::exec(*conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 77001, ORIGEM = 'X' WHERE ID_NOTA_FISCAL = 980001");
    // 980002 has no origin document.
    sefaz.limpaRequisicoes();
    transmite({980001, 980002}, true);
    EXPECT_EQ(errors, QStringList({"ORA-20001: Documento de origem da NF-e não encontrado."})) << errors.join('\n').toStdString();
    EXPECT_EQ(clausula(1), QList<int>({980001}));
    EXPECT_EQ(clausula(2), QList<int>({980001}));
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
    EXPECT_FALSE(erp::modoReplicacao(*conn));
    EXPECT_TRUE(botoesLigados);
    EXPECT_FALSE(log.join('\n').contains("Processo Concluído")) << log.join('\n').toStdString();
    EXPECT_EQ(estado(980001).situacao, "P");
    EXPECT_EQ(estado(980002).situacao, "P");
}

}  // namespace
