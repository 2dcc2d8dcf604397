// The CT-e voiding dialog against the fake document-manager server: a granted range stored
// with its protocol for the issuing carrier, the server's refusals storing nothing, the
// entry's checks and the company's mode and parameters refusing before anything is sent, and
// a company without a carrier of its own storing its voidings without the company.

#include "edoc_control/U_Inutilizacao_CTe.h"

#include "erp/seed/Seed.h"
#include "fakes/manager/FakeManagerServer.h"
#include "support/ErpFixture.h"

#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QRegularExpression>

#include <memory>

using edoc_control::TF_Inutilizacao_CTe;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;
namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Each number serves as both ID_ENTIDADE and SEQUENCIAL_TRANSPORTADORA, and as CODIGO_ENTIDADE
// too, so a typed emitter code and a stored ID_ENTIDADE_EMIT can be compared with the same
// constant.
constexpr int kPropria = 7760001, kOutra = 7760002;
const char* const kOutraCnpj = "44555666000177";

class InutilizacaoCTe : public testsupport::ErpFixture {
protected:
    // The server has to exist before parametros() runs, because its port is written into the
    // company's row. The exception hook captures this, so the destructor must take it away again.
    InutilizacaoCTe()
    {
        erp::SeedOptions o;
        o.invoices = 2;
        erp::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        // The company's own carrier and another one, both issuing CT-e.
        for (const auto& [id, cnpj] : {std::pair{kPropria, cnpjEmpresa()}, std::pair{kOutra, QString::fromLatin1(kOutraCnpj)}}) {
            // Placeholder :1 appears twice and is bound once, so three values fill four columns:
            // 7760001 becomes both the id and the code, with "TRANSPORTES 7760001" as the name.
            exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CGC_CPF) VALUES (:1, :1, :2, :3)",
                 {data::Value(id), data::Value(QStringLiteral("TRANSPORTES %1").arg(id)), data::Value(cnpj)});
            exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, ID_ENTIDADE, "
                 "GERAR_CONHECIMENTO_TRANSPORTE) VALUES (:1, 'TRANSPORTES', :2, :1, 1)",
                 {data::Value(id), data::Value(cnpj)});
        }
        // Group, user and password must equal the literals that parametros() writes.
        servidor = std::make_unique<FakeManagerServer>(fakes::manager::Login{cnpjEmpresa(), "GRUPO 1", "norva", "s3nha-cte"});
        parametros(*servidor, "M");
    }
    ~InutilizacaoCTe() override { ui::application().OnException = nullptr; }
    // Punctuation is stripped so that the number compares equal to the digits the dialog posts:
    // "12.345/6" would become "123456".
    QString cnpjEmpresa()
    {
        return scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString().remove(QRegularExpression("[^0-9]"));
    }
    // This is an UPDATE only: once a test has deleted the company's row, calling it changes
    // nothing. The mode goes to MENSAGEIRO, where "M" lets a voiding be sent and "N" is refused by
    // the dialog.
    void parametros(const FakeManagerServer& s, const char* modo)
    {
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'GRUPO 1', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = 's3nha-cte', MENSAGEIRO = :2 WHERE CODIGO_EMPRESA = 1",
             {data::Value(s.porta()), data::Value(QString::fromLatin1(modo))});
    }
    // The tests fill this by position, so the order of the members matters. A null emitente,
    // tested with isNull(), keeps the code already in the edit; any other text replaces it.
    struct Entrada {
        QString emitente, serie, inicial, final, motivo;
    };
    // The dialog shown; each entry typed (the emitter's code left as proposed when empty) and
    // "&Inutilizar" pressed, answering Yes.
    void inutiliza(const std::vector<Entrada>& entradas)
    {
        // One form serves the whole list, so an emitter typed by one entry is still there for the
        // next. The handler runs inside ShowModal, and what the tests need later is copied to the
        // fixture before Free destroys the form.
        auto* f = ui::CreateForm<TF_Inutilizacao_CTe>(nullptr);
        dialogs.OnModal("F_Inutilizacao_CTe", [&](ui::Form&) {
            proposto = f->edtEmitente->Text();
            for (const Entrada& e : entradas) {
                if (!e.emitente.isNull()) {
                    f->edtEmitente->SetText(e.emitente);
                    // The exit handler is called directly, since setting the text from code does
                    // not move the focus out of the edit.
                    f->edtEmitenteExit(f->edtEmitente);
                }
                f->edtSerie->SetText(e.serie);
                f->edtFaixaInicial->SetText(e.inicial);
                f->edtFaixaFinal->SetText(e.final);
                f->edtMotivo->SetText(e.motivo);
                // The answer is queued before the click because the question is asked inside it.
                // An entry that is then refused uses up its Yes as well, as the question comes
                // before the checks.
                dialogs.Answer(ui::mrYes);
                f->B_Grava->Click();
                // The query belongs to the form, so its count is read while the form is open;
                // after several entries the last count stays.
                historico = int(f->Q_Inutilizacoes.RecordCount());
            }
        });
        f->ShowModal();
        f->Free();
    }
    // The null emitter keeps the proposed carrier, and the reason has 27 characters, above the
    // limit of 15 that the dialog checks.
    static Entrada valida(const char* ini, const char* fin) { return {QString(), "1", ini, fin, "Numeracao pulada na emissao"}; }
    int linhas() { return int(scalar("SELECT COUNT(*) FROM NORVA_FIS.CTE_INUTILIZACAO").toDouble()); }
    // The highest id is the newest row, and a NULL column comes back as an empty string. The
    // column name is joined into the statement, so it must be a literal of the test.
    QString coluna(const char* c)
    {
        return scalar("SELECT " + std::string(c) + " FROM NORVA_FIS.CTE_INUTILIZACAO ORDER BY ID_CTE_INUTILIZACAO DESC").toString();
    }
    // Requests are counted as they arrived, whatever the server replied; other paths are ignored.
    // A refused voiding therefore still counts as sent.
    int voidings(const FakeManagerServer& s)
    {
        int n = 0;
        for (const auto& r : s.requisicoes()) n += r.caminho == "/ManagerAPIWeb/cte/inutiliza" ? 1 : 0;
        return n;
    }

    std::unique_ptr<FakeManagerServer> servidor;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, which it refers to, so it is also destroyed before it.
    ui::DialogsScope scope{dialogs};
    QStringList errors;
    QString proposto;
    // -1 means that no entry ran, which differs from an empty history of 0.
    int historico = -1;
};

TEST_F(InutilizacaoCTe, AGrantedRangeIsStoredWithTheServersProtocolForTheCompanysOwnCarrier)
{
    inutiliza({valida("10", "12")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(proposto, QString::number(kPropria));
    // This must be an ASSERT: back() on an empty list of requests is undefined.
    ASSERT_EQ(voidings(*servidor), 1) << dialogs.Texts().join('|').toStdString();
    const auto r = servidor->requisicoes().back();
    EXPECT_EQ(r.campo("cnpj"), cnpjEmpresa());
    EXPECT_EQ(r.campo("Serie"), "1");
    EXPECT_EQ(r.campo("CTIni"), "10");
    EXPECT_EQ(r.campo("CTFin"), "12");
    EXPECT_EQ(r.campo("Justificativa"), "Numeracao pulada na emissao");
    EXPECT_EQ(r.campo("Ano").size(), 2);
    EXPECT_TRUE(r.corpo.contains("arquivo=")) << r.corpo.toStdString();
    // The canned reply: protocol, "102", message.
    EXPECT_TRUE(dialogs.Texts().contains("Inutilizacao de numero homologado")) << dialogs.Texts().join('|').toStdString();
    ASSERT_EQ(linhas(), 1);
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO"), "135240000008888");
    EXPECT_EQ(coluna("CODIGO_EMPRESA"), "1");
    EXPECT_EQ(coluna("ID_ENTIDADE_EMIT"), QString::number(kPropria));
    EXPECT_EQ(coluna("NUMERO_INICIAL"), "10");
    EXPECT_EQ(coluna("NUMERO_FINAL"), "12");
    EXPECT_FALSE(coluna("USUARIO_CRIACAO").isEmpty());
    // Counted right after the click with the form still open, so the dialog's own list already
    // shows the new voiding.
    EXPECT_EQ(historico, 1);
}

TEST_F(InutilizacaoCTe, ARejectedOrExceptionalReplyStoresNothing)
{
    // The first reply carries 102 between bars and is still a refusal, so finding that code
    // somewhere in the text must not be enough to store a range.
    for (const char* resposta : {"0,Servidor,Rejeicao: numero ja utilizado |102|", "EXCEPTION,EManager,Falha interna"}) {
        SCOPED_TRACE(resposta);
        dialogs.Clear();
        // The prepared reply has to be in place before the dialog opens, since the request leaves
        // during the click.
        servidor->proxima("POST", "/ManagerAPIWeb/cte/inutiliza", Resposta{200, resposta});
        inutiliza({valida("20", "21")});
        // Two texts are the confirmation question and the failure notice; Clear above keeps the
        // previous reply's texts out of the count.
        ASSERT_EQ(dialogs.Texts().size(), 2) << dialogs.Texts().join('|').toStdString();
        EXPECT_TRUE(dialogs.Texts()[1].startsWith("Problemas ao inutilizar faixa de numeração!\r")) << dialogs.Texts()[1].toStdString();
        EXPECT_EQ(linhas(), 0);
    }
}

TEST_F(InutilizacaoCTe, AReplyWithoutProtocolStoresNothingAndSaysWhy)
{
    // The part before the first bar, where the protocol stands, is empty although the code is 102.
    servidor->proxima("POST", "/ManagerAPIWeb/cte/inutiliza", Resposta{200, "|102|Inutilizacao homologada"});
    inutiliza({valida("20", "21")});
    EXPECT_EQ(voidings(*servidor), 1);
    EXPECT_EQ(linhas(), 0);
    ASSERT_EQ(dialogs.Texts().size(), 2) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Texts()[1].startsWith("Problemas ao inutilizar faixa de numeração!\r"));
    EXPECT_TRUE(dialogs.Texts()[1].contains("protocolo")) << dialogs.Texts()[1].toStdString();
}

TEST_F(InutilizacaoCTe, ARangeOverlappingOneAlreadyVoidedIsNeverSentAgain)
{
    inutiliza({valida("7001", "7003")});
    ASSERT_EQ(linhas(), 1);
    // The order counts: the fourth case really stores 7004 to 7005. If the surrounding range 6990
    // to 7010 came after it, two stored ranges would overlap it and the message might name the
    // other one.
    const struct {
        Entrada entrada;
        bool enviada;
    } casos[] = {
        {valida("7001", "7003"), false},                                             // the same range
        {valida("7003", "7005"), false},                                             // its last number
        {valida("6990", "7010"), false},                                             // around it
        {valida("7004", "7005"), true},                                              // right after it
        {{QString(), "2", "7001", "7003", "Numeracao pulada na emissao"}, true},     // another series
    };
    for (const auto& c : casos) {
        SCOPED_TRACE((c.entrada.serie + " " + c.entrada.inicial + "-" + c.entrada.final).toStdString());
        dialogs.Clear();
        // Granted cases add up within the test, so the checks compare with the counts taken just
        // before each case.
        const int antes = voidings(*servidor), linhasAntes = linhas();
        inutiliza({c.entrada});
        EXPECT_EQ(voidings(*servidor), antes + (c.enviada ? 1 : 0));
        EXPECT_EQ(linhas(), linhasAntes + (c.enviada ? 1 : 0));
        if (!c.enviada) {
            ASSERT_EQ(dialogs.Texts().size(), 2) << dialogs.Texts().join('|').toStdString();
            EXPECT_TRUE(dialogs.Texts()[1].contains("A faixa 7001 a 7003 da série 1 já foi inutilizada (protocolo 135240000008888)"))
                << dialogs.Texts()[1].toStdString();
        }
    }
}

TEST_F(InutilizacaoCTe, BadEntriesAndTheCompanysModeRefuseBeforeAnythingIsSent)
{
    // All three go through the same dialog. The second types the carrier back after the "0" of the
    // first, and the third, with a null emitter, relies on that. "Motivo curto." has 13
    // characters, too few for the check.
    const struct {
        Entrada e;
        const char* mensagem;
    } casos[] = {
        {{"0", "1", "5", "6", "Numeracao pulada na emissao"}, "O Emitente deve ser preenchido!"},
        {{QString::number(kPropria), "1", "6", "5", "Numeracao pulada na emissao"},
         "O campo faixa inicial não pode ser maior que o campo faixa final!"},
        {{QString(), "1", "5", "6", "Motivo curto."}, "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
    };
    std::vector<Entrada> entradas;
    QStringList esperado;
    for (const auto& c : casos) {
        entradas.push_back(c.e);
        esperado << "Deseja realmente Inutilizar essa faixa de numeração?" << QString::fromUtf8(c.mensagem);
    }
    inutiliza(entradas);
    // Comparing the whole list also fixes the order: for each entry the question first, then its
    // one refusal, six texts in all.
    EXPECT_EQ(dialogs.Texts(), esperado);
    // Outside the document server: the authority's notice alone.
    parametros(*servidor, "N");
    dialogs.Clear();
    inutiliza({valida("5", "6")});
    ASSERT_EQ(dialogs.Texts().size(), 2);
    EXPECT_TRUE(dialogs.Texts()[1].startsWith("A partir de 24/04/2023")) << dialogs.Texts()[1].toStdString();
    exec("DELETE FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    dialogs.Clear();
    inutiliza({valida("5", "6")});
    // value(1) gives an empty string when there is no second text, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(dialogs.Texts().value(1), "Parâmetros não cadastrados para empresa 1! Por Favor verifique!");
    EXPECT_EQ(voidings(*servidor), 0);
    EXPECT_EQ(linhas(), 0);
}

TEST_F(InutilizacaoCTe, ACompanyWithoutACarrierOfItsOwnStoresTheVoidingWithoutTheCompany)
{
    // The carrier's own row keeps the company's CNPJ; changing the entity alone must already leave
    // nothing to propose.
    exec("UPDATE NORVA_VEN.ENTIDADE SET CGC_CPF = '99888777000166' WHERE ID_ENTIDADE = :1", {data::Value(kPropria)});
    // The login is the other carrier's CNPJ, matching the emitter typed below, so a second server
    // is needed. The range 30 to 30 also covers a single number.
    FakeManagerServer outro({QString::fromLatin1(kOutraCnpj), "GRUPO 1", "norva", "s3nha-cte"});
    parametros(outro, "M");
    inutiliza({{QString::number(kOutra), "2", "30", "30", "Numeracao pulada na emissao"}});
    EXPECT_TRUE(proposto.isEmpty());
    ASSERT_EQ(linhas(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(coluna("CODIGO_EMPRESA").isEmpty());
    EXPECT_EQ(coluna("ID_ENTIDADE_EMIT"), QString::number(kOutra));
    EXPECT_EQ(outro.requisicoes().back().campo("cnpj"), kOutraCnpj);
}

}  // namespace
