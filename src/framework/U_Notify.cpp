#include "framework/U_Notify.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace framework {

namespace ui = platform::ui;
namespace data = platform::data;

TF_Notify* F_Notify = nullptr;

namespace {

QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

double numero(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

data::Value valor(const QVariant& v) { return data::Value::fromVariant(v); }

}  // namespace

bool TEntidade::adicionarTag(std::unique_ptr<TTag> Tag)
{
    if (Tag)
        ListaTags.push_back(std::move(Tag));
    return false;
}

bool TEntidade::adicionarTag(const QVariant& variavel, const QVariant& valor)
{
    auto t = std::make_unique<TTag>();
    t->variavel = variavel;
    t->valor = valor;
    return adicionarTag(std::move(t));
}

TTag* TEntidade::Tag(const QString& variavel) const
{
    for (const auto& t : ListaTags)
        if (texto(t->variavel).compare(variavel, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

TF_Notify::TF_Notify(QObject* owner) : TF_Single_Form5(owner, QStringLiteral("F_Notify"))
{
    SetCaption(QStringLiteral("Notificação"));
}

QString TF_Notify::SubstituiVariavelMensagem(const std::vector<std::unique_ptr<TTag>>& ListaTags,
                                             const QString& mensagemOriginal)
{
    QString s = mensagemOriginal;
    for (const auto& t : ListaTags) {
        const QString tag = texto(t->variavel);
        if (!tag.isEmpty())
            s.replace(tag, texto(t->valor), Qt::CaseInsensitive);
    }
    return s;
}

bool TF_Notify::EmailValido(const QString& Email)
{
    static const QString proibidos =
        QStringLiteral("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    const QString e = Email;
    if (e.size() <= 7 || e.count(QLatin1Char('@')) != 1 || !e.contains(QLatin1Char('.')))
        return false;
    auto ponta = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('@'); };
    if (ponta(e.front()) || ponta(e.back()))
        return false;
    const int arroba = int(e.indexOf(QLatin1Char('@')));
    if (e.at(arroba + 1) == QLatin1Char('.') || e.at(arroba - 1) == QLatin1Char('.'))
        return false;
    for (const QChar c : e)
        if (proibidos.contains(c))
            return false;
    return true;
}

bool TF_Notify::validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes)
{
    for (const auto& n : pListaNotificacoes) {
        const QString fim = texto(n->chave) + QStringLiteral(" - ") + texto(n->nome) + QStringLiteral("!");
        auto recusa = [&](const QString& msg) {
            ui::MessageDlg(msg + fim, ui::MsgDlgType::Warning, ui::mbOK);
            return false;
        };
        if (texto(n->mensagem).trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: "));
        if (texto(n->remetente).trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar o Remetente para a Entidade: "));
        if (texto(n->assunto).trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar o Assunto para a Entidade: "));
        const QString destinos = texto(n->destinatario);
        if (destinos.trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário informar o Email para a Entidade: "));
        for (const QString& e : U_NORVA::SeparaTexto(destinos, QStringLiteral(";")))
            if (!EmailValido(e.trimmed()))
                return recusa(QStringLiteral("Email Inválido para a Entidade: "));
    }
    return true;
}

bool TF_Notify::adicionarAnexo(const TAnexo& Anexo, double idEntidade)
{
    const QString nome = texto(Anexo.nomeArquivo);
    for (const auto& a : listaAnexos)
        if (texto(a->nomeArquivo) == nome)
            return false;
    auto copia = std::make_shared<TAnexo>(Anexo);
    copia->idEntidade = idEntidade;
    listaAnexos.push_back(std::move(copia));
    return true;
}

void TF_Notify::removerAnexo(const QString& arquivo)
{
    std::erase_if(listaAnexos, [&](const auto& a) { return texto(a->nomeArquivo) == arquivo; });
}

qint64 TF_Notify::TamanhoArquivoBytes(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    return info.isFile() ? info.size() : -1;
}

QString TF_Notify::TamanhoFormatado(qint64 Bytes)
{
    const QString mascara = QStringLiteral("#.##");
    if (Bytes > 1073741824)
        return data::formatFloat(mascara, double(Bytes) / 1073741824) + QStringLiteral(" Gb");
    if (Bytes > 1048576)
        return data::formatFloat(mascara, double(Bytes) / 1048576) + QStringLiteral(" Mb");
    if (Bytes <= 1024)
        return data::formatFloat(mascara, double(Bytes)) + QStringLiteral(" bytes");
    return data::formatFloat(mascara, double(Bytes) / 1024) + QStringLiteral(" Kb");
}

QString TF_Notify::getTamanhoArquivoFormatado(const QString& Caminho) { return TamanhoFormatado(TamanhoArquivoBytes(Caminho)); }

bool TF_Notify::notificar(const TListaNotificacoes& pListaNotificacoes)
{
    data::Database* db = data::Database::find(QStringLiteral("Data_Base"));
    if (!db)
        throw data::DataError(QStringLiteral("Data_Base not found"));
    bool todas = true;
    for (const auto& n : pListaNotificacoes) {
        const double entidade = n->Entidade ? numero(n->Entidade->idEntidade) : 0;
        std::vector<std::shared_ptr<TAnexo>> anexos;
        QStringList nomes;
        for (const auto& a : n->ListaAnexos) {
            const double para = numero(a->idEntidade);
            if (para == 0 || para == entidade) {
                anexos.push_back(a);
                nomes << texto(a->nomeArquivo);
            }
        }
        if (n->Entidade)
            if (TTag* lista = n->Entidade->Tag(QStringLiteral("<LISTA_ANEXO>")))
                lista->valor = nomes.join(QStringLiteral("; "));
        static const std::vector<std::unique_ptr<TTag>> semTags;
        const auto& tags = n->Entidade ? n->Entidade->ListaTags : semTags;

        // The notification and its attachments go together or not at all.
        bool emAnexo = false;
        try {
            db->StartTransaction();
            const double id = U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA.SQ_NOTIFICACAO"));
            data::Query ins;
            ins.SQL.SetText(QStringLiteral(
                "INSERT INTO norva.notificacao (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, tipo,"
                " remetente, destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa)"
                " VALUES (:id_notificacao, :id_processo_notificacao, sysdate, trim(user), :tipo, :remetente, :destinatario,"
                " :assunto, :mensagem, 0, :tabela, :chave, :codigo_empresa)"));
            ins.ParamByName(QStringLiteral("id_notificacao")).SetAsFloat(id);
            ins.ParamByName(QStringLiteral("id_processo_notificacao")).setValue(valor(n->idProcesso));
            ins.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("E"));
            ins.ParamByName(QStringLiteral("remetente")).SetAsString(texto(n->remetente));
            ins.ParamByName(QStringLiteral("destinatario")).SetAsString(texto(n->destinatario));
            ins.ParamByName(QStringLiteral("assunto")).SetAsString(SubstituiVariavelMensagem(tags, texto(n->assunto)));
            ins.ParamByName(QStringLiteral("mensagem")).SetAsString(SubstituiVariavelMensagem(tags, texto(n->mensagem)));
            ins.ParamByName(QStringLiteral("tabela")).SetAsString(texto(n->tabela));
            ins.ParamByName(QStringLiteral("chave")).SetAsString(texto(n->chave));
            ins.ParamByName(QStringLiteral("codigo_empresa")).setValue(valor(n->codigoEmpresa));
            ins.ExecSQL();

            emAnexo = true;
            for (const auto& a : anexos) {
                QFile f(texto(a->caminhoArquivo));
                if (!f.open(QIODevice::ReadOnly))
                    throw data::DataError(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(f.fileName()));
                data::Query anexo;
                anexo.SQL.SetText(QStringLiteral(
                    "INSERT INTO norva.notificacao_anexo (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"
                    " VALUES (NORVA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
                anexo.ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(id);
                anexo.ParamByName(QStringLiteral("ANEXO")).SetAsBlob(f.readAll());
                anexo.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(texto(a->nomeArquivo));
                anexo.ExecSQL();
            }
            db->Commit();
        } catch (const data::Abort&) {
            if (db->InTransaction())
                db->Rollback();
            throw;
        } catch (const std::exception& e) {
            if (db->InTransaction())
                db->Rollback();
            todas = false;
            const QString msg = QString::fromUtf8(e.what());
            ui::MessageDlg((emAnexo ? QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ")
                                    : QStringLiteral("Erro ao gerar Notificação. Erro: "))
                               + msg,
                           ui::MsgDlgType::Error, ui::mbOK);
        }
    }
    return todas;
}

}  // namespace framework
