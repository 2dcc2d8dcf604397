#pragma once
// The manager of company 1 whose NF-e component talks to the fake tax authority (send,
// receipt and situation services, the company's certificate trusted), with short pauses
// between the receipt queries and three plain sales in typing, 996001 to 996003 (numbered
// 11001 to 11003).

#include "invoices/FormFixture.h"

#include "U_eDoc_Nativo.h"
#include "erp/CertificadoTeste.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "framework/U_NORVA.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace edoctest {

class EnvioNFeFixture : public invoicetest::SeededFixture {
protected:
    EnvioNFeFixture() : SeededFixture(30)
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        platform::ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        for (int id : {996001, 996002, 996003}) erp::seedTx2VendaSimples(*conn, id);
        erp::CertificadoTeste c;
        c.caminho = host.filePath("empresa1.pfx");
        c.senha = kSenha;
        c.cnpj = QStringLiteral("11222333000181");
        EXPECT_TRUE(erp::criaCertificadoTeste(c));
        EXPECT_TRUE(sefaz.confiaPkcs12(c.caminho, c.senha));
        EXPECT_TRUE(sefaz.start());
        QFile f(host.filePath("servidores.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("uf MS MS\nws MS 2 NfeStatusServico " + sefaz.urlStatus() + "\nws MS 2 NfeAutorizacao " +
                 sefaz.urlAutorizacao() + "\nws MS 2 NfeRetAutorizacao " + sefaz.urlRetAutorizacao() +
                 "\nws MS 2 NfeConsultaProtocolo " + sefaz.urlConsulta() + "\n")
                    .toUtf8());
        f.close();
        // Short pauses: the first wait and the polls are the form's settings.
        QSettings ini(host.filePath("nfeConfig.ini"), QSettings::IniFormat);
        ini.setValue("NFe/IntervaloConsulta", 20);
        ini.setValue("NFe/NumeroTentativas", 2);
        ini.setValue("NFe/PausaEnvio", 0);
        ini.sync();
        form = platform::ui::CreateForm<edoc_manager::TF_eDoc_Nativo>(nullptr);
        platform::fiscal::TspdNFe& nfe = form->spdNFe();
        nfe.UF = QStringLiteral("MS");
        nfe.CaminhoCertificado = c.caminho;
        nfe.SenhaCertificado = c.senha;
        nfe.CaBundle = sefaz.caBundle();
        nfe.ArquivoServidores = host.filePath("servidores.txt");
        nfe.DiretorioXml = host.filePath("xml");
        nfe.TempoLimiteMs = 60000;   // a loaded machine may take seconds to sign and shake hands
    }
    ~EnvioNFeFixture() override
    {
        delete form;
        edoc_control::DefinePastaProgramaHospedeiro({});
        platform::ui::application().OnException = nullptr;
    }

    // Opens the manager on the first note and, while it is shown, ticks `ids` and runs `acao`.
    void manager(const std::vector<int>& ids, const std::function<void()>& acao)
    {
        bool shown = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](platform::ui::Form&) {
            shown = true;
            U_NORVA::LimpaClausulaIn(1);
            for (int id : ids) U_NORVA::InsereClausulaIn(1, double(id));
            form->Q_NFeSelecionada.Close();
            form->Q_NFeSelecionada.Open();
            acao();
        });
        form->gerenciarNFe(ids.front());
        ASSERT_TRUE(shown);
    }

    // Ticks only note `id` of a document list, as the user does on the romaneio tab.
    static void marcaSomente(platform::data::Query& q, int id)
    {
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(q.FieldByName("ID_NOTA_FISCAL").AsInteger() == id ? 1 : 0);
            q.Post();
        }
    }

    struct Estado {
        QString situacao, protocolo, recibo, xml;
        int forma = 0;
    };
    Estado estado(int id)
    {
        const auto texto = [&](const char* coluna) {
            return scalar("SELECT " + std::string(coluna) + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                          {platform::data::Value(id)})
                .toString();
        };
        Estado e;
        e.situacao = texto("SITUACAO");
        e.protocolo = texto("NUMERO_PROTOCOLO");
        e.recibo = texto("NUMERO_RECIBO");
        e.xml = texto("ARQUIVO_NFE");
        e.forma = int(number("SELECT FORMA_EMISSAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                             {platform::data::Value(id)}));
        return e;
    }
    // The requests the authority answered at the service whose path holds `servico`.
    int pedidos(const char* servico)
    {
        int n = 0;
        for (const auto& r : sefaz.requisicoes()) n += r.caminho.contains(QLatin1String(servico)) ? 1 : 0;
        return n;
    }

    const QString kSenha = QStringLiteral("senha-da-empresa-1");
    QTemporaryDir host;
    fakes::FakeSefaz sefaz;
    QStringList errors, progresso;
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
    edoc_manager::TF_eDoc_Nativo* form = nullptr;
};

}  // namespace edoctest
