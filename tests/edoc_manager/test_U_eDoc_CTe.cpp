// The document-server form's CT-e entry and cancellation against the fake document server:
// the cancel request as the server receives it, the CT-e recorded cancelled (in replication
// mode, switched off again when the write fails) only on the server's accepting code, and the
// refusals that leave the CT-e authorised.

#include "ServidorManagerFixture.h"

#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedCTe.h"

using namespace edoctest;
using namespace edoc_manager;

namespace {

constexpr int kRodo = erp::kCTeRodoviario, kAereo = erp::kCTeAereo;

class CTeServidor : public ServidorManager {
protected:
    QString coluna(int id, const char* c)
    {
        return scalar("SELECT " + std::string(c) + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(id)}).toString();
    }
    void autorizado(int id)
    {
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A', NUMERO_PROTOCOLO = :1, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
             "DATA_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL WHERE ID_CTE = :2",
             {data::Value(QStringLiteral("15024000000%1").arg(id)), data::Value(id)});
        servidor.documento(coluna(id, "CHAVE_ACESSO"),
                           QStringList{QStringLiteral("15024000000%1").arg(id), coluna(id, "CHAVE_ACESSO"), "100",
                                       "Autorizado o uso do CT-e", "AUTORIZADA", "N", "", "", "10/12/2026 10:05:00",
                                       QString::number(id - 4000), "1", ""}
                               .join('|'));
    }
    void cancela(const std::vector<int>& ids, const QString& justificativa)
    {
        U_NORVA::LimpaClausulaIn(15);
        for (int id : {kRodo, kAereo}) U_NORVA::InsereClausulaIn(15, double(id));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarCTe(); },
               [&](TF_eDoc& f) {
                   EXPECT_EQ(f.comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
                   marca(f.Q_Cte, "ID_CTE", ids);
                   servidor.limpaRequisicoes();
                   dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) CTe(s)?"
                   dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
                       auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
                       dialogo.MemoJustificativaCancelamento->setPlainText(justificativa);
                       dialogo.B_Sair->Click();
                   });
                   ui::run([&] { f.btnCancelaClick(f.btnCancela); });
                   progresso = f.RichProgresso->Lines();
                   EXPECT_TRUE(f.btnCancela->isEnabled());
               });
    }
    QStringList progresso;
};

}  // namespace

TEST_F(CTeServidor, ACancellationIsRecordedOnlyOnTheServersAcceptingCode)
{
    const QString justificativa = QStringLiteral("Frete & valor=errados, refeito");
    const struct {
        const char* caso;
        std::function<void()> prepara;
        const char* situacao;   // afterwards
        bool caixaErro;         // "Ocorreu um erro durante o cancelamento da CTe."
        const char* linha;      // in the progress box
        bool gravou;            // the replication-mode block ran
    } casos[] = {
        {"cancelled", [] {}, "C", false, "Evento registrado e vinculado a CT-e", true},
        {"cancelled late, code 101",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/cancela", Resposta{200, "135240000099|101|Cancelamento homologado"}); }, "C",
         false, "Cancelamento homologado", true},
        {"rejected", [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/cancela", Resposta{200, "|220|Rejeicao: Prazo de cancelamento superior"}); },
         "A", true, "Rejeicao: Prazo de cancelamento superior", false},
        {"an exception reply",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/cancela", Resposta{200, "EXCEPTION|EspdManException|Sem conexao com a SEFAZ"}); },
         "A", true, "Sem conexao com a SEFAZ", false},
        {"the recording fails after the server cancelled", [&] { exec("ALTER TABLE NORVA_FIS.CTE DROP COLUMN XML_CANCELAMENTO"); }, "C",
         true, "Problemas ao setar a CTe Cancelado", true},
    };
    for (const auto& c : casos) {
        autorizado(kRodo);
        autorizado(kAereo);
        servidor.limpaRoteiro();
        dialogs.Clear();
        c.prepara();
        const std::size_t antes = erp::chamadasReplicacao(*conn).size();
        cancela({kRodo}, justificativa);
        EXPECT_EQ(coluna(kRodo, "SITUACAO"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(coluna(kAereo, "SITUACAO"), "A") << c.caso;
        EXPECT_FALSE(progresso.filter(QString::fromUtf8(c.linha)).isEmpty()) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(!dialogs.Texts().filter("Ocorreu um erro durante o cancelamento da CTe.").isEmpty(), c.caixaErro) << c.caso;
        const auto feitos = pedidos("cte/cancela");
        ASSERT_EQ(feitos.size(), 1u) << c.caso;
        const auto& p = feitos.front();
        EXPECT_EQ(p.campo("ChaveNota"), coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        EXPECT_EQ(p.campo("Justificativa"), justificativa) << c.caso;
        EXPECT_EQ(p.campo("CNPJ"), cnpj()) << c.caso;
        EXPECT_EQ(p.campo("Grupo"), "GRUPO 1") << c.caso;
        EXPECT_FALSE(p.campo("fuso").isEmpty()) << c.caso;
        // The replication mode is switched off again on every path that switched it on.
        const std::vector<std::string> chamadas = erp::chamadasReplicacao(*conn);
        const std::vector<std::string> novas(chamadas.begin() + std::ptrdiff_t(antes), chamadas.end());
        const std::vector<std::string> esperadas = c.gravou ? std::vector<std::string>{"enable", "disable"} : std::vector<std::string>{};
        EXPECT_EQ(novas, esperadas) << c.caso;
        EXPECT_FALSE(erp::modoReplicacao(*conn)) << c.caso;
        // The server's own cancellation (not a scripted reply) has its event to fetch.
        if (std::string(c.caso) == "cancelled") {
            EXPECT_TRUE(coluna(kRodo, "XML_CANCELAMENTO").startsWith("<procEventoCTe")) << c.caso;
            EXPECT_TRUE(coluna(kRodo, "XML_CANCELAMENTO").endsWith("</procEventoCTe>")) << c.caso;
        }
        if (std::string(c.situacao) == "C") {
            EXPECT_FALSE(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty()) << c.caso;
            EXPECT_FALSE(coluna(kRodo, "DATA_CANCELAMENTO").isEmpty()) << c.caso;
        }
        if (std::string(c.situacao) == "A") {
            EXPECT_TRUE(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty()) << c.caso;
        }
    }
}
