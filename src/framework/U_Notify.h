#pragma once
// E-mail notifications queued in the database (norva.notificacao and its attachments in
// norva.notificacao_anexo) for the database's mail process; the module sends no mail.
//
// The form composes notifications interactively (sender, recipients and their addresses,
// subject, message, attachments); callers also use its queueing operations without showing it.

#include "framework/C_Form5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Dialogs.h"

#include <QVariant>

#include <memory>
#include <vector>

class QGroupBox;
class QTreeWidget;
namespace platform::ui {
class Button;
class DBGrid;
class DBLookupComboBox;
class Edit;
class Label;
class Memo;
class SpeedButton;
}  // namespace platform::ui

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
// The caller's entities: entity id as text -> entity.
using TListaEntidades = std::vector<std::pair<QString, std::shared_ptr<TEntidade>>>;

class TF_Notify : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Notify(QObject* owner = nullptr);

    double idProcesso = 0;
    double codigoEmpresa = 0;
    QString vTabela;
    std::vector<std::shared_ptr<TAnexo>> listaAnexos;
    TListaNotificacoes listaNotificacoes;
    TListaEntidades ListaEntidades;

    // The recipients, only in memory: SELECIONADO (0/1), ID_ENTIDADE, CODIGO_CLIENTE,
    // RAZAO_SOCIAL, EMAIL.
    platform::data::Query qryDestinatario;
    platform::data::DataSource dsDestinatario;
    // The sender candidates: the process's default sender, then the user's own addresses.
    platform::data::Query qryRemetente;
    platform::data::DataSource dsRemetente;
    platform::data::Query qryEntidade;
    platform::data::Query qryLocalizaEmailEntidade;
    platform::data::Query qryInserirEmailEntidade;
    platform::ui::FileDialogOptions OpenDialog1;

    platform::ui::Label* lblRemetente;
    platform::ui::DBLookupComboBox* cmbRemetente;
    QGroupBox* grpDestinatario;
    platform::ui::DBGrid* grdDestinatario;
    platform::ui::Button* btnEmailDestinatario;
    platform::ui::Button* b_SelecionarTodos;
    platform::ui::Button* b_DesmarcarTodos;
    platform::ui::Button* b_InverterSelecao;
    platform::ui::Label* lblAssunto;
    platform::ui::Edit* edtAssunto;
    platform::ui::SpeedButton* btnLocalizarAssunto;
    platform::ui::Label* lblMensagem;
    platform::ui::Memo* meMensagens;
    QGroupBox* pnlAnexo;
    QTreeWidget* lvAnexos;
    platform::ui::Button* btnAnexarArquivo;
    platform::ui::Button* btnRemoverAnexo;
    platform::ui::SpeedButton* btnEnviar;

    // Prepares the form before it is shown: the process, table and company, the sender
    // candidates and the recipient grid from the caller's entities (kept as ListaEntidades).
    void gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const TListaEntidades& ListaEntidade,
                               double vCodigoEmpresa, bool vExibiListaAnexos);
    // One selected row per entity, with its addresses of the process's type.
    void alimentarGridDestinatario(const TListaEntidades& ListaEntidade);
    // One notification per selected row, in listaNotificacoes.
    void alimentarListaNotificacoes();
    // Registers the recipients' addresses the entities do not have yet with the process's type.
    void gravarEmailsDestinatarios(const TListaNotificacoes& pListaNotificacoes);
    // The address type the process works with: "FI", "CP", else "PE".
    QString tipoEmailProcesso() const;

    void FormShow(QObject* Sender) override;
    void btnEmailDestinatarioClick(QObject* Sender);
    void btnLocalizarAssuntoClick(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void btnAnexarArquivoClick(QObject* Sender);
    void btnRemoverAnexoClick(QObject* Sender);
    void lvAnexosDblClick(QObject* Sender);
    void btnEnviarClick(QObject* Sender);
    // Flips the check box of the current recipient row and posts it.
    void alternaSelecao();

    // Queues every notification, in list order: the notification row and the rows of the
    // attachments that go with its entity, in one transaction, so that a failure leaves
    // nothing of that notification behind; the failure is shown and the next one follows.
    // True only when every notification was queued with all its attachments.
    bool notificar(const TListaNotificacoes& pListaNotificacoes);
    // Queues one notification with these attachments (its entity's tags replaced in its
    // subject and message), all or nothing; raises after undoing. `emAnexo` tells whether the
    // notification row was written when it failed. The new notification's id.
    static double GravaNotificacao(const TNotificacoes& n, const std::vector<std::shared_ptr<TAnexo>>& anexos,
                                   bool* emAnexo = nullptr);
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
