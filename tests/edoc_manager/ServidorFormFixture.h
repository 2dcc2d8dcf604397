#pragma once
// The document-server manager against the fake document-manager server: company 1 logs in
// with a password of its own, the factory gives the server form, and the helpers tick notes,
// read the progress lines and count the requests the server got.

#include "invoices/FormFixture.h"

#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"
#include "fakes/manager/FakeManagerServer.h"
#include "erp/seed/SeedTx2.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUuid>

namespace servidortest {

using namespace invoicetest;
using namespace edoc_manager;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;

inline int vivos()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TF_eDoc_Gerenciador*>(w) != nullptr;
    return n;
}

// The colour of the first progress line holding `texto`; invalid when there is none.
inline QColor corDaLinha(ui::ProgressLog& log, const QString& texto)
{
    for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next())
        if (b.text().contains(texto)) return b.begin().fragment().charFormat().foreground().color();
    return {};
}

class ServidorForm : public SeededFixture {
protected:
    ServidorForm()
        : SeededFixture(20),
          senha(QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12)),
          servidor({cnpjEmpresa(), QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha})
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        configura(servidor.porta(), senha);
        InstalaGerenciadorNativo();
        InstalaGerenciadorServidor();
    }
    ~ServidorForm() override
    {
        edoc_control::InstalaFabricasEdoc({});
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }
    void configura(int porta, const QString& s)
    {
        exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, "
             "EDOC_GRUPO = 'GRUPO 1', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
             "WHERE CODIGO_EMPRESA = 1",
             {data::Value(porta), data::Value(s)});
    }
    QString cnpjEmpresa()
    {
        QString c = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        return c.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    }
    int nfe(const char* situacao)
    {
        return int(number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = :1 AND EMITENTE = 0 "
                          "AND CODIGO_EMPRESA = 1",
                          {data::Value(situacao)}));
    }
    QByteArray cookie(const QString& usuario = QStringLiteral("norva"))
    {
        return fakes::manager::cookieLogin({cnpjEmpresa(), "GRUPO 1", usuario, senha});
    }
    // As the client writes it.
    QByteArray cookieEnviado(const QString& usuario = QStringLiteral("norva"))
    {
        return fakes::manager::cookieEnviado({cnpjEmpresa(), "GRUPO 1", usuario, senha});
    }
    // What the user may see: the progress box, the boxes shown and the errors.
    QString tudoQueAparece(TF_eDoc& f) const
    {
        return f.RichProgresso->Lines().join('\n') + '\n' + f.MemoMensagemFalhaComunicacao->Text() + '\n' +
               dialogs.Texts().join('\n') + '\n' + errors.join('\n');
    }

    // Three plain sales in typing (11001 to 11003) that make whole TX2 texts.
    void notasEnvio()
    {
        for (int id : {996001, 996002, 996003}) erp::seedTx2VendaSimples(*conn, id);
    }
    QString chave(int id)
    {
        return scalar("SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    }
    QString coluna(int id, const char* c)
    {
        return scalar("SELECT " + std::string(c) + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)})
            .toString();
    }
    // A consultation line of the server for the note.
    QString linhaServidor(int id, const char* cstat, const char* motivo, const char* palavra, const QString& xml = {})
    {
        QStringList c{QStringLiteral("135240000%1").arg(id), chave(id), cstat, motivo, palavra, "S", "", "",
                      "05/03/2024 14:07:09", QString::number(id - 985000), "1", ""};
        if (!xml.isEmpty()) c << xml;
        return c.join('|');
    }
    // The server form on the NF-e tab with `ids` ticked; `acao` runs while it is shown.
    void noServidor(const std::vector<int>& ids, const std::function<void(TF_eDoc&)>& acao)
    {
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        auto* form = dynamic_cast<TF_eDoc*>(g.get());
        ASSERT_NE(form, nullptr);
        bool mostrado = false;
        dialogs.OnModal("F_eDoc", [&](ui::Form&) {
            mostrado = true;
            U_NORVA::LimpaClausulaIn(1);
            for (int id : ids) U_NORVA::InsereClausulaIn(1, double(id));
            form->Q_NFeSelecionada.Close();
            form->Q_NFeSelecionada.Open();
            servidor.limpaRequisicoes();
            acao(*form);
        });
        g->gerenciarNFe(ids.front());
        ASSERT_TRUE(mostrado);
    }
    int pedidos(const QByteArray& metodo, const QByteArray& caminho)
    {
        int n = 0;
        for (const auto& r : servidor.requisicoes()) n += r.metodo == metodo && r.caminho == "/ManagerAPIWeb/" + caminho;
        return n;
    }

    QTemporaryDir host;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    QString senha;
    FakeManagerServer servidor;
};

}  // namespace servidortest
