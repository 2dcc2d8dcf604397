// The NF-e situations the manager writes: each update, its own commit, the failures with their
// prefixes, and the replication mode around the receipt number.

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/packages/pkg_rpl.h"

#include "platform/data/Errors.h"

#include <QTemporaryDir>

using namespace invoicetest;
using namespace edoc_manager;

namespace {

// Google Test builds a new fixture for each test, so every test starts with its own form and with
// one seeded note reset to the letter D. The tests act through the form and read the result
// straight from the table.
class Situacao : public SeededFixture {
protected:
    Situacao() : SeededFixture(30)
    {
        // Set before the form is created, so a form that asks for the host folder while being
        // built already finds the temporary one.
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        id = int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0 AND CODIGO_EMPRESA = 1"));
        // The letter D and the null columns are the baseline for the tests that expect nothing to
        // be written. The null carrier also lets a note pass to P, since an unregistered one makes
        // the carrier check fail.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL, "
             "ARQUIVO_NFE = NULL, SEQUENCIAL_TRANSPORTADORA = NULL WHERE ID_NOTA_FISCAL = :1",
             {data::Value(id)});
    }
    ~Situacao() override
    {
        // Undone in the reverse order of the constructor. The temporary folder is a member, so it
        // is removed only after this body has run.
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
    }
    // The argument is spliced into the SELECT, so an expression such as TO_CHAR(...) works as well
    // as a column name. A null column reads as an empty string.
    QString coluna(const char* c) { return scalar(std::string("SELECT ") + c + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString(); }
    // Turns an exception into its message so that it can be compared as text. The marker returned
    // when nothing was thrown matches no expected prefix, so a call that wrongly succeeds fails
    // with a readable value.
    static QString erroDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<sem erro>");
    }

    QTemporaryDir host;
    TF_eDoc_Nativo* form = nullptr;
    int id = 0;
};

TEST_F(Situacao, EachUpdateWritesItsLetterAndColumnsAndCommitsByItself)
{
    ASSERT_GT(id, 0);
    struct Case {
        const char* nome;
        std::function<void(TF_eDoc_Nativo&, int)> faz;
        const char* situacao;
    };
    // The order counts: typing and denial run after the authorisation, so the protocol and date
    // checked below the loop also show that those two updates leave them in place.
    const Case cases[] = {
        {"em processamento", [](TF_eDoc_Nativo& f, int i) { f.setarNFeEmProcessamento(i); }, "P"},
        {"autorizada", [](TF_eDoc_Nativo& f, int i) { f.setarNFeAutorizada("135260000012345", "16/12/2026 10:20:30", "A", i); }, "A"},
        {"em digitação", [](TF_eDoc_Nativo& f, int i) { f.setarNFeEmDigitacao(i); }, "D"},
        {"denegada", [](TF_eDoc_Nativo& f, int i) { f.denegarNFe(i); }, "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // Opened on purpose before the call: finding no transaction afterwards shows that the
        // update ended it, and the letter read next shows that it was not rolled back.
        db.StartTransaction();
        c.faz(*form, id);
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(coluna("SITUACAO"), c.situacao);
    }
    EXPECT_EQ(coluna("USUARIO_TRANSMISSAO"), QString::fromStdString(conn->userName()).trimmed());
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO"), "135260000012345");
    EXPECT_EQ(coluna("TO_CHAR(DATA_AUTORIZACAO, 'dd/mm/yyyy hh24:mi:ss')"), "16/12/2026 10:20:30");
    EXPECT_EQ(TF_eDoc_Nativo::obterDescricaoSituacao("G"), "DENEGADA");
    EXPECT_EQ(TF_eDoc_Nativo::obterDescricaoSituacao("P"), "EM PROCESSAMENTO");
}

TEST_F(Situacao, AnAuthorisationWithAnotherLetterWritesNothing)
{
    // The letter P does not suit an authorisation, so the call returns without an exception and
    // leaves both the letter and the protocol as the fixture set them.
    form->setarNFeAutorizada("135260000012345", "16/12/2026 10:20:30", "P", id);
    EXPECT_EQ(coluna("SITUACAO"), "D");
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO").isEmpty());
}

TEST_F(Situacao, TheFilesOfTheNoteAreStoredAndAnEmptyXmlChangesNothing)
{
    form->gravarXmlNFe(id, {"<nfeProc>", "</nfeProc>"});
    EXPECT_EQ(coluna("ARQUIVO_NFE"), "<nfeProc>\r\n</nfeProc>");
    // Two kinds of empty are covered, a list without lines and a list with one empty line. Neither
    // may overwrite the XML already stored.
    form->gravarXmlNFe(id, {});
    form->gravarXmlNFe(id, {""});
    EXPECT_EQ(coluna("ARQUIVO_NFE"), "<nfeProc>\r\n</nfeProc>");

    edoc_control::TNFe nfe;
    nfe.id_nota = id;
    nfe.NFe = QStringList{"INCLUIR", "SALVAR"};
    form->gravarTx2NFe(nfe);
    EXPECT_EQ(coluna("ARQUIVO_TX2"), "INCLUIR\r\nSALVAR");
    // Its errors are swallowed.
    exec("DROP TABLE NORVA_NFE.NOTA_FISCAL");
    // On the same missing table gravarXmlNFe throws, as the prefix test shows. A caller of this
    // method gets no sign that the text was not stored.
    EXPECT_NO_THROW(form->gravarTx2NFe(nfe));
}

TEST_F(Situacao, TheReceiptNumberIsWrittenInReplicationMode)
{
    form->gravarReciboNFe(id, "351000012345678");
    EXPECT_EQ(coluna("NUMERO_RECIBO"), "351000012345678");
    // The whole call list is compared, so a missing disable or a second enable fails as well as a
    // wrong order.
    EXPECT_EQ(erp::chamadasReplicacao(*conn), (std::vector<std::string>{"enable", "disable"}));
    EXPECT_FALSE(erp::modoReplicacao(*conn));
}

TEST_F(Situacao, AFailingReceiptUpdateLeavesTheReplicationModeDisabled)
{
    exec("DROP TABLE NORVA_NFE.NOTA_FISCAL");
    // The mode must be switched off on the error path too, or later statements on this connection
    // would still run in replication mode.
    const QString erro = erroDe([&] { form->gravarReciboNFe(id, "351000012345678"); });
    EXPECT_TRUE(erro.startsWith("Problemas ao setar o recibo na NFe! \r")) << erro.toStdString();
    // A longer message than the prefix shows that the database's own text follows it, without
    // fixing its wording.
    EXPECT_GT(erro.size(), QString("Problemas ao setar o recibo na NFe! \r").size());
    EXPECT_EQ(erp::chamadasReplicacao(*conn), (std::vector<std::string>{"enable", "disable"}));
    EXPECT_FALSE(erp::modoReplicacao(*conn));
}

TEST_F(Situacao, FailuresCarryTheirPrefixAndTheDatabaseText)
{
    // The denial goes through this stored routine, so replacing it is enough to make the update
    // fail with a known code and text, and the whole message can be compared.
    replaceRoutine("NORVA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE",
                   [](data::RoutineCall&) { data::DatabaseError::raise(20001, "Nota com eventos pendentes."); });
    EXPECT_EQ(erroDe([&] { form->denegarNFe(id); }),
              "Problemas ao setar a situação da NFe para Denegada!\rORA-20001: Nota com eventos pendentes.");

    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 987654 WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    EXPECT_EQ(erroDe([&] { form->validarRegraTransportadora(id); }),
              "Problemas na Validação\rORA-20001: Transportadora da nota fiscal não cadastrada.");

    // Dropped last, because the carrier check above still needs the note's row. From here on the
    // four updates fail in the database, whose text varies, so just the prefixes are compared.
    exec("DROP TABLE NORVA_NFE.NOTA_FISCAL");
    const std::pair<const char*, std::function<void()>> prefixos[] = {
        {"Problemas ao setar a NFe em processamento\r", [&] { form->setarNFeEmProcessamento(id); }},
        {"Problemas ao setar a NFe para Autorizada\r", [&] { form->setarNFeAutorizada("1", "16/12/2026 10:20:30", "A", id); }},
        {"Problemas ao setar a NFe em digitação\r", [&] { form->setarNFeEmDigitacao(id); }},
        {"Problemas ao setar o XML na NFe!\r", [&] { form->gravarXmlNFe(id, {"<x/>"}); }},
    };
    for (const auto& [prefixo, f] : prefixos) EXPECT_TRUE(erroDe(f).startsWith(QString::fromUtf8(prefixo))) << prefixo;
}

TEST_F(Situacao, TheNumberingOfTheNoteReachesTheListsThatShowIt)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 4321, SERIE = '7', CHAVE_ACESSO = :1 WHERE ID_NOTA_FISCAL = :2",
         {data::Value("35261211222333000181550070000043211000043210"), data::Value(id)});
    form->Q_NFe.Close();
    form->Q_NFe.ParamByName("id_nota_fiscal").SetAsInteger(id);
    form->Q_NFe.Open();
    ASSERT_FALSE(form->Q_NFe.IsEmpty());
    // One of the lists is left closed, so the refresh must also cope with a list that is not open.
    form->Q_NFeSelecionada.Close();
    data::Query sel("Data_Base");
    sel.SQL.Add("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :i");
    // With cached updates the new number can be put into the open rows without being posted back
    // to the table.
    sel.CachedUpdates = true;
    sel.ParamByName("i").SetAsInteger(id);
    sel.Open();
    // Changed behind the open datasets, which still hold 4321. Reading 4322 from both afterwards
    // can only come from the refresh.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 4322 WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    form->atualizarNumeracaoNFe(sel);
    EXPECT_EQ(sel.FieldByName("NUMERO_DOCUMENTO").AsInteger(), 4322);
    EXPECT_EQ(form->Q_NFe.FieldByName("NUMERO_DOCUMENTO").AsInteger(), 4322);
    EXPECT_EQ(form->Q_NFe.FieldByName("SERIE").AsInteger(), 7);
    EXPECT_EQ(form->Q_NFe.FieldByName("CHAVE_ACESSO").AsString(), "35261211222333000181550070000043211000043210");
}

}  // namespace

namespace {

TEST_F(Situacao, AReplyIsAppliedByItsLetter)
{
    // Contingency values are put in first, so that the reset made by the letter D further down has
    // something to clear.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, JUSTIFICATIVA_CONTINGENCIA = 'Falha' WHERE ID_NOTA_FISCAL = :1",
         {data::Value(id)});
    edoc_control::TRetornoManager r;
    r.id_documento = id;

    r.situacao = "P";
    form->aplicarSituacaoNFe(r, true);
    EXPECT_EQ(coluna("SITUACAO"), "P");

    r.situacao = "X";   // improper consumption: nothing changes
    form->aplicarSituacaoNFe(r, true);
    EXPECT_EQ(coluna("SITUACAO"), "P");

    // A rejection puts the note back in typing, in the normal emission form.
    r.situacao = "D";
    // The second argument allows re-sending, yet a plain rejection only resets the note.
    form->aplicarSituacaoNFe(r, true);
    EXPECT_EQ(coluna("SITUACAO"), "D");
    EXPECT_EQ(coluna("FORMA_EMISSAO"), "1");
    EXPECT_TRUE(coluna("JUSTIFICATIVA_CONTINGENCIA").isEmpty());

    r.situacao = "A";
    r.protocolo = "135260000099999";
    r.dataAutorizacao = "15/12/2026 08:00:00";
    form->aplicarSituacaoNFe(r, false);
    EXPECT_EQ(coluna("SITUACAO"), "A");
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO"), "135260000099999");

    r.situacao = "G";
    form->aplicarSituacaoNFe(r, false);
    EXPECT_EQ(coluna("SITUACAO"), "G");
    EXPECT_TRUE(form->RichProgresso->Lines().join("").isEmpty());

    // The carrier check runs after the letter P, which stays.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 987654 WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    r.situacao = "P";
    // The letter before this call was G, so finding P afterwards shows that it was written ahead
    // of the carrier check and that the exception did not undo it.
    EXPECT_THROW(form->aplicarSituacaoNFe(r, false), data::DataError);
    EXPECT_EQ(coluna("SITUACAO"), "P");
}

TEST_F(Situacao, WhatTheModuleCannotDoYetIsSaidInRed)
{
    edoc_control::TRetornoManager r;
    r.id_documento = id;
    r.situacao = "P";
    r.EPEC = true;
    form->aplicarSituacaoNFe(r, false);
    EXPECT_TRUE(form->RichProgresso->Lines().join("").isEmpty());
    // With re-sending allowed the note is sent again on its own; here no authority answers.
    EXPECT_THROW(form->aplicarSituacaoNFe(r, true), std::exception);
    // The progress line is written before the sending fails, so it is still there after the
    // exception.
    EXPECT_EQ(form->RichProgresso->Lines().value(0), "Envio NFe...");
}

}  // namespace
