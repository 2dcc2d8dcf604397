#pragma once
// E-mail notifications queued in the database (norva.notificacao and its attachments in
// norva.notificacao_anexo) for the database's mail process; the module sends no mail.
//
// Built here: the notification, recipient entity, tag and attachment classes and the
// composer form's queueing operations, which callers use without showing the form. The
// interactive composing on the form (recipient grid, sender list, subject search, address
// search and registration, the send button) is not part of this unit yet.

#include "framework/C_Form5.h"

#include <QVariant>

#include <memory>
#include <vector>

namespace framework {

class TTag {
public:
    QVariant variavel;   // the tag as written in a text, such as "<EMPRESA_CNPJ>"
    QVariant valor;      // what replaces it
};

class TEntidade {
public:
    QVariant idEntidade;   // norva_ven.entidade
    // Tag text -> tag, in the order added; the entity owns them.
    std::vector<std::unique_ptr<TTag>> ListaTags;

    // Both answer false, as their callers expect.
    bool adicionarTag(std::unique_ptr<TTag> Tag);
    bool adicionarTag(const QVariant& variavel, const QVariant& valor);
    // The tag of that text (case ignored); null when there is none.
    TTag* Tag(const QString& variavel) const;
};

class TAnexo {
public:
    QVariant nomeArquivo;      // without folder
    QVariant caminhoArquivo;   // full path
    QVariant tamanhoArquivo;   // formatted size
    QVariant idEntidade;       // 0 or empty: for every recipient; else only for that entity
};

class TNotificacoes {
public:
    TNotificacoes() : Entidade(std::make_shared<TEntidade>()) {}
    QVariant chave, tabela, remetente, destinatario, assunto, mensagem, nome, codigoEmpresa, idProcesso;
    // Attachments and entity may be shared with the form and the caller.
    std::vector<std::shared_ptr<TAnexo>> ListaAnexos;
    std::shared_ptr<TEntidade> Entidade;
};

using TListaNotificacoes = std::vector<std::shared_ptr<TNotificacoes>>;

class TF_Notify : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Notify(QObject* owner = nullptr);

    double idProcesso = 0;
    double codigoEmpresa = 0;
    QString vTabela;
    std::vector<std::shared_ptr<TAnexo>> listaAnexos;

    // Queues every notification, in list order: the notification row and the rows of the
    // attachments that go with its entity, in one transaction, so that a failure leaves
    // nothing of that notification behind; the failure is shown and the next one follows.
    // True only when every notification was queued with all its attachments.
    bool notificar(const TListaNotificacoes& pListaNotificacoes);
    // True when every notification has a message, a sender, a subject and valid addresses;
    // the first problem is shown as a warning.
    bool validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes);
    // Adds a copy marked for that entity (0: every recipient) unless a file of the same name
    // is attached already.
    bool adicionarAnexo(const TAnexo& Anexo, double idEntidade);
    void removerAnexo(const QString& arquivo);
    QString getTamanhoArquivoFormatado(const QString& Caminho);
    // -1 when the file cannot be found.
    qint64 TamanhoArquivoBytes(const QString& arquivo);
    // Every tag, in list order, replaced by its value in the text, all occurrences, case ignored.
    static QString SubstituiVariavelMensagem(const std::vector<std::unique_ptr<TTag>>& ListaTags,
                                             const QString& mensagemOriginal);
    // The address test of the recipients.
    static bool EmailValido(const QString& Email);
    // A size in bytes as the attachment list shows it.
    static QString TamanhoFormatado(qint64 Bytes);
};

extern TF_Notify* F_Notify;

}  // namespace framework
