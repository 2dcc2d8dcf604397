#include "EnvioNFeFixture.h"

#include "fakes/monitoramento/FakeRavexSoap.h"
#include "fakes/monitoramento/FakeTrafegus.h"

#include <gtest/gtest.h>

namespace {

namespace data = platform::data;
using fakes::rest::Resposta;

// Company 1 hands its romaneios to Trafegus: romaneio 99611 (note 996003, its outgoing note
// issued) is eligible; 99612 has a note still pending and 99613 is an active trip already.
// All three are handed to the manager under key 14.
class MonitoramentoNoGerenciador : public edoctest::EnvioNFeFixture {
protected:
    MonitoramentoNoGerenciador()
    {
        exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'T', INTEGRA_SAFE_TRACE = 0, "
             "ID_API_CARGA_TRAFEGUS = 99611, CODIGO_PGR_PADRAO = 12 WHERE CODIGO_EMPRESA = 1");
        exec("INSERT INTO NORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO) VALUES (99611, "
             "'Trafegus', :1, 'usuario-tg', 'senha-tg', '347')",
             {data::Value(trafegus.url())});
        int id = 99610;
        for (const auto& [nome, caminho] : {std::pair{"Authenticate", "/"},
                                            {"BuscarVeiculo", "/veiculos/"},
                                            {"BuscarMotorista", "/motoristas/"},
                                            {"BuscarTransportador", "/transportadores/"},
                                            {"InserirViagem", "/viagens"},
                                            {"AtualizarViagem", "/viagens/:id_viagem/status"}})
            exec("INSERT INTO NORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
                 "VALUES (:1, 99611, :2, :3)",
                 {data::Value(++id), data::Value(nome), data::Value(caminho)});
        exec("INSERT INTO NORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC) VALUES (99611, 'Transportes Rapido', "
             "'44555666000177')");
        exec("INSERT INTO NORVA_FRO.EQUIPAMENTO (ID_BEM, CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, CODIGO_RODADO) "
             "VALUES (99611, 99611, 'TST-1A11', 'A', '01')");
        exec("INSERT INTO NORVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CGC_CPF, TIPO_ENTIDADE) VALUES (99611, 'Carlos Motorista', "
             "'52998224725', 'F')");
        exec("INSERT INTO NORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (99611, 'Carlos Motorista', 99611)");
        trafegus.veiculo("TST-1A11", 1);
        trafegus.motorista("52998224725", 2);
        trafegus.transportador("44555666000177", 3);
        for (const auto& [romaneio, situacao, estado] : {std::tuple{99611, "I", ""}, {99612, "G", ""}, {99613, "I", "2"}}) {
            exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, CODIGO_MOTORISTA, "
                 "SEQUENCIAL_TRANSPORTADORA, STATUS_MONITORAMENTO) VALUES (:1, :1, 1, 99611, 99611, 99611, :2)",
                 {data::Value(romaneio), *estado ? data::Value(QString::fromLatin1(estado)) : data::Value()});
            exec("INSERT INTO NORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO) "
                 "VALUES (:1, :1, 1, (SELECT MIN(CODIGO_CLIENTE) FROM NORVA_FIN.CLIENTE WHERE UF <> 'EX'), :1)",
                 {data::Value(romaneio)});
            exec("INSERT INTO NORVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL, "
                 "SITUACAO) VALUES (:1, 1, :1, :1, 500, :2)",
                 {data::Value(romaneio), data::Value(QString::fromLatin1(situacao))});
            U_NORVA::InsereClausulaIn(14, romaneio);
        }
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 99611 WHERE ID_NOTA_FISCAL = 996003");
    }

    // Only note 996003 ticked on the romaneio tab, as the user does.
    void marcaSoANota996003()
    {
        data::Query& q = form->Q_Romaneio;
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_NOTA_FISCAL").AsInteger() == 996003 ? 1 : 0);
            q.Post();
        }
    }
    // The romaneio tab's send of note 996003, as the user ticks and sends it.
    void envia()
    {
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            shown = true;
            marcaSoANota996003();
            form->btnEnvia->Click();
            progresso = form->RichProgresso->Lines();
        });
        form->gerenciarRomaneio();
        ASSERT_TRUE(shown);
        ASSERT_EQ(estado(996003).situacao, "A") << progresso.join('\n').toStdString();
    }
    QString estadoViagem(int romaneio)
    {
        return scalar("SELECT NVL(STATUS_MONITORAMENTO, 'P') FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :1", {data::Value(romaneio)})
            .toString();
    }
    // The progress from "Iniciando Integração" on.
    QStringList integracao() const { return progresso.mid(progresso.indexOf(QStringLiteral("Iniciando Integração"))); }

    fakes::trafegus::FakeTrafegus trafegus{"usuario-tg", "senha-tg", "347"};
};

TEST_F(MonitoramentoNoGerenciador, CadaRomaneioElegivelVaiPeloSeuFormularioDeMonitoramento)
{
    envia();
    const QStringList linhas = integracao();
    ASSERT_GE(linhas.size(), 3) << progresso.join('\n').toStdString();
    EXPECT_EQ(linhas[1], QString());
    EXPECT_EQ(linhas[2], QStringLiteral("Envio da Integração Concluída!"));
    // The form's own progress follows, copied from its box.
    EXPECT_EQ(linhas.mid(3).join('\n'),
              QStringLiteral("Executando Autenticação\nBuscando veículo\nVeículo encontrado, iniciando atualização do veículo\n"
                             "Buscando motorista\nMotorista encontrado, iniciando atualização do motorista\nBuscando Transportador\n"
                             "Transportador encontrado\nEnviando Viagem\nViagem enviado com sucesso!\nEfetivando Viagem\n"
                             "Viagem Efetivada com sucesso!"));
    EXPECT_EQ(estadoViagem(99611), "2");
    EXPECT_EQ(estadoViagem(99612), "P");
    EXPECT_EQ(estadoViagem(99613), "2");
    int viagens = 0;
    for (const auto& r : trafegus.requisicoes()) viagens += r.caminho == "/viagens" ? 1 : 0;
    EXPECT_EQ(viagens, 1);
    EXPECT_EQ(trafegus.viagem(9001).value("viag_codigo_externo").toString(), "99611");
}

// Trafegus down: the manager says the romaneio failed with the form's lines, the romaneio
// stays unsent, and the note stays authorised.
TEST_F(MonitoramentoNoGerenciador, UmProvedorForaDoArDeixaORomaneioComoEstava)
{
    trafegus.servidor().sempre(Resposta::erroServidor());
    envia();
    const QStringList linhas = integracao();
    ASSERT_GE(linhas.size(), 3) << progresso.join('\n').toStdString();
    EXPECT_EQ(linhas[2], QStringLiteral("Erro: Executando Autenticação")) << progresso.join('\n').toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral(R"(Atenção! Falha na Busca de Veículo - {"error":"internal"})")))
        << progresso.join('\n').toStdString();
    EXPECT_EQ(estadoViagem(99611), "P");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 99612 AND "
                     "SITUACAO = 'Integração Pendente (Servidor)'")
                  .toInt64(),
              1);
}

// A company that does not hand its loads to a trip-monitoring layout sends nothing there.
TEST_F(MonitoramentoNoGerenciador, SemLayoutDeMonitoramentoNadaEEnviado)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'P' WHERE CODIGO_EMPRESA = 1");
    envia();
    EXPECT_FALSE(progresso.contains(QStringLiteral("Iniciando Integração")));
    EXPECT_TRUE(trafegus.requisicoes().empty());
}

// Company 1 on Ravex's SOAP trip service: romaneio 99611's carrier uses the trip service, so
// after the send of its note the manager sends its trip; once its outgoing note is no longer
// authorised, the manager's cancellation step cancels the trip.
class RavexNoGerenciador : public MonitoramentoNoGerenciador {
protected:
    RavexNoGerenciador()
    {
        exec("UPDATE NORVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', WEB_SERVICE_URL = :1, WEB_SERVICE_USUARIO = 'frigodemo', "
             "WEB_SERVICE_SENHA = 'senha-soap', CODIGO_CANCELAMENTO = '55' WHERE CODIGO_EMPRESA = 1",
             {data::Value(soap.url())});
        exec("UPDATE NORVA_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1 WHERE SEQUENCIAL_TRANSPORTADORA = 99611");
        exec("INSERT INTO NORVA_FIN.REGIAO_VENDA (ID_REGIAO_VENDA, DESCRICAO) VALUES (12, 'Centro-Oeste')");
        exec("UPDATE NORVA_VEN.ROMANEIO SET ID_REGIAO_VENDA = 12");
        exec("UPDATE NORVA_FIS.EMPRESA SET ID_CIDADE = (SELECT MIN(ID_CIDADE) FROM NORVA_FIN.CIDADE) WHERE ID_CIDADE IS NULL");
    }
    // Sends note 996003; then, with its outgoing note cancelled, runs the manager's trip
    // cancellation step.
    void enviaECancela(bool cancela)
    {
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            marcaSoANota996003();
            form->btnEnvia->Click();
            enviado = form->RichProgresso->Lines();
            if (cancela) {
                exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 99611");
                form->RichProgresso->Clear();
                form->cancelarMonitoramentoRavex();
                cancelado = form->RichProgresso->Lines();
            }
        });
        form->gerenciarRomaneio();
    }
    QStringList enviado, cancelado;
    fakes::ravex::FakeRavexSoap soap{"frigodemo", "senha-soap"};
};

TEST_F(RavexNoGerenciador, EnviaEDepoisCancelaAViagemDoRomaneio)
{
    enviaECancela(true);
    const int inicio = enviado.indexOf(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 99611"));
    ASSERT_GE(inicio, 1) << enviado.join('\n').toStdString();
    ASSERT_EQ(soap.abertas().size(), 0) << cancelado.join('\n').toStdString();
    const qint64 id = scalar("SELECT PROTOCOLO_ENVIO_MONI FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 99611").toInt64();
    ASSERT_GT(id, 0);
    EXPECT_EQ(enviado.mid(inicio + 1, 2),
              (QStringList{QStringLiteral("Envio do XML Concluído!"), QString::number(id) + QStringLiteral(" - Viagem importada com sucesso")}));
    // The romaneios of other notes are not the manager's here, and none goes to the trip-monitoring form.
    EXPECT_EQ(enviado.filter(QStringLiteral("Iniciando o envio do XML")).size(), 1);
    EXPECT_TRUE(trafegus.requisicoes().empty());
    EXPECT_EQ(cancelado, (QStringList{QStringLiteral("Iniciando o cancelamento da Integração da Viagem..."),
                                      QStringLiteral("Integração Viagem Cancelada! ") + QString::number(id) + " - Viagem cancelada",
                                      QString::number(id) + " - Viagem cancelada"}));
    EXPECT_EQ(estadoViagem(99611), "C");
}

// Refused by the service: the manager says so in red, the romaneio stays to be sent, and the
// cancellation step passes over it.
TEST_F(RavexNoGerenciador, EnvioRecusadoDeixaORomaneioPendente)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET WEB_SERVICE_SENHA = 'errada' WHERE CODIGO_EMPRESA = 1");
    enviaECancela(true);
    EXPECT_TRUE(enviado.contains(QStringLiteral("Erro: 0 - Usuário ou senha inválidos"))) << enviado.join('\n').toStdString();
    EXPECT_EQ(estadoViagem(99611), "P");
    EXPECT_TRUE(cancelado.isEmpty()) << cancelado.join('\n').toStdString();
}

// A company whose Ravex service is not set up gets a notice, not an error, and nothing is sent.
TEST_F(RavexNoGerenciador, SemConfiguracaoUmAvisoENaoUmErro)
{
    exec("UPDATE NORVA_VEN.PARAMETROS SET WEB_SERVICE_URL = NULL WHERE CODIGO_EMPRESA = 1");
    enviaECancela(false);
    EXPECT_TRUE(enviado.contains(
        QStringLiteral("Monitoramento de viagens Ravex não configurado para a empresa: URL do webservice não está parametrizado!")))
        << enviado.join('\n').toStdString();
    EXPECT_TRUE(enviado.filter(QStringLiteral("Erro: ")).isEmpty()) << enviado.join('\n').toStdString();
    EXPECT_TRUE(soap.requisicoes().empty());
    EXPECT_EQ(estadoViagem(99611), "P");
}

// The "Monitoramento" button sends the trip of the ticked note's romaneio only once the user
// confirms; refused, nothing reaches the service.
TEST_F(RavexNoGerenciador, OBotaoMonitoramentoPedeConfirmacaoAntesDeEnviar)
{
    const struct {
        const char* caso;
        int resposta;
        bool enviado;
    } casos[] = {{"não", platform::ui::mrNo, false}, {"sim", platform::ui::mrYes, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The entry forgets the romaneios handed to it when it closes.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, 99611);
        QStringList linhas, perguntas;
        bool visivel = false;
        dialogs.Clear();
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            marcaSoANota996003();
            visivel = form->BtnMonitoramento->isVisibleTo(form);
            form->RichProgresso->Clear();
            dialogs.Answer(c.resposta);
            form->BtnMonitoramento->Click();
            linhas = form->RichProgresso->Lines();
            perguntas = dialogs.Texts();
        });
        form->gerenciarRomaneio();
        EXPECT_TRUE(visivel);
        EXPECT_EQ(perguntas, QStringList{QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?")});
        EXPECT_EQ(linhas.contains(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 99611")), c.enviado)
            << linhas.join('\n').toStdString();
        EXPECT_EQ(soap.requisicoes().empty(), !c.enviado);
        EXPECT_EQ(scalar("SELECT NVL(PROTOCOLO_ENVIO_MONI, 0) FROM NORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 99611").toInt64() > 0,
                  c.enviado);
    }
}

}  // namespace
