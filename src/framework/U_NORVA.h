#pragma once
// The global library: database lookups and SQL text routines that every screen uses, the
// screen and file routines (control locks, focus across tabs, grid export, PDF merging),
// the session hand-over, the server clock, who and where the user is, the audit log and
// the wording of database errors.
//
// Every routine that touches the database runs its own query on "Data_Base", frees it
// before returning, and neither starts, commits nor rolls back a transaction: what it
// writes belongs to the caller's transaction. Database errors reach the caller unless a
// routine says otherwise.

#include "platform/data/Params.h"

#include <QImage>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace platform::data {
class DataSet;
class Query;
}
namespace platform::ui {
class Form;
}
class QWidget;

namespace platform::ui {
class DBEdit;
class GridTableView;
}

namespace U_NORVA {

// ---- module-wide state, written by the base forms ----

// The component name of the single or browse form shown last; empty once it is destroyed.
extern QString FormAtivo;
// Set by the creation handlers of the single forms and the browse form.
extern bool FormCriado;
// Set by the creation handlers of the browse forms; audit rows are written only once set.
extern bool HabilitaLogAuditoria;

// ---- checked SQL text ----

// Names and fragments a caller passes (tables, columns, conditions) are written into
// statements only after this check, which raises a DataError for anything else:
//   Name        one identifier, optionally qualified: codigo_empresa, NORVA_FIN.SQ_TITULO
//   TableList   tables with optional aliases: "NORVA_FIS.PAIS, NORVA_FIS.EMPRESA E"
//   SelectList  columns and expressions of a select list: "nvl(devolucao,0)", "a.x, b.y"
//   Condition   a condition over columns, literals and bound :parameters
// No fragment may hold a statement separator, a comment, a subquery, VALUES, "IN table",
// a call of anything but a function known to read, or a keyword that starts another
// clause or statement; parentheses must balance.
enum class SqlFragment { Name, TableList, SelectList, Condition };
QString checkedSql(const QString& text, SqlFragment kind);

// Values of the :parameters a condition names.
using SqlParams = std::vector<std::pair<QString, QVariant>>;

// ---- session hand-over and server clock ----

// The parameters the host left for this session in norva.norva_session: one line
// "NAME=value" per row whose name begins with "*BDE*" (the prefix removed), in n_value
// order, each ended by CR LF. Deletes exactly the rows it read.
QString LeParametrosSessao();
// The database server's date and time.
QDateTime RetornaDataServidor();

// ---- queries and lookups ----

// The first column of the first row of "SELECT Campo FROM Tabela WHERE CampoChave = :1"
// (and "AND (CondicaoExtra)" when there is one), the key sent as text; null without a row.
QVariant BuscaValor(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                    const QString& CondicaoExtra, const QVariant& Chave, const SqlParams& ParametrosCondicao = {});
// The same statement with a select list, the key sent with its own type: one in/out
// parameter per column of the first row, named and typed as the column, holding its value
// as text (empty for null); null when there is no row.
std::unique_ptr<platform::data::Params> BuscaRegistro(const QString& Tabela, const QString& Campos,
                                                      const QString& CampoChave, const QString& CondicaoExtra,
                                                      const QVariant& Chave,
                                                      const SqlParams& ParametrosCondicao = {});
// Creates a query on "Data_Base" with this SQL, opens it and hands it to the caller.
platform::data::Query& AbreConsulta(std::unique_ptr<platform::data::Query>& Query, const QString& SQL);
// A column of the one-row NORVA.CONFIG_NORVA; null when the table has no row.
QVariant RetornaConfiguracao(const QString& Coluna);
// The company the database session works for; null while it has none.
QVariant RetornaEmpresa();
// The next value of a sequence; a failure of any kind raises "Sequence <name> não existe!".
double ProximoValorSequencia(const QString& Sequencia);

// The auxiliary table of long IN lists: a caller empties its list, inserts its values and
// writes "IN (SELECT numero FROM norva.clausula_in WHERE chave = 1)" in its own SQL.
void LimpaClausulaIn(int Chave);
// Numbers (short, int, float, double, byte) go to NUMERO, dates to DATA, texts to
// CARACTER; any other value (null, boolean, 64-bit or unsigned integers...) raises
// "Tipo de dado inválido!".
void InsereClausulaIn(int Chave, const QVariant& Valor);

// Every occurrence of Antigo replaced by Novo, left to right, never rescanning what was
// inserted; an empty Antigo changes nothing. Case-sensitive.
QString SubstituiTexto(const QString& Texto, const QString& Antigo, const QString& Novo);
// SubstituiTexto on each line of the query's SQL (an occurrence across a line break stays).
void SubstituiTextoSQL(platform::data::Query& Query, const QString& Antigo, const QString& Novo);
// The lines trimmed, each followed by a space, the whole trimmed: "a", "", "b" give "a  b".
QString JuntaLinhas(const QString& Texto);
// Line breaks removed, then split at every character of Separador; "" gives no parts.
QStringList SeparaTexto(const QString& Texto, const QString& Separador);

// Switches optional sections of the query's SQL. Active: "/*N(I)*/ sql /*N(F)*/".
// Inactive: "/*N(R) sql N(R)*/", one comment with every colon inside doubled so that its
// parameters are not the statement's. Every occurrence of each named section is switched;
// a section already in the wanted form, or absent, is left alone. Rewrites the SQL (which
// closes the query).
void AlternaSecoesSQL(platform::data::Query& Query, const QStringList& Secoes, bool Ativa);

// Whether the current row holds a change: a blob whose content differs from what was read;
// in edit state a field whose text differs from its old value's; in insert state a field
// that is not null. False for no dataset, a closed one, or one without a current row.
bool RegistroAlterado(const platform::data::DataSet* Query);
// Closes every open query the form owns.
void FechaConsultas(platform::ui::Form& Form);
// SeVerdadeiro when the condition reads as true, else SeFalso; a condition that cannot be
// read as a boolean (null, a text that is none) raises a ConversionError.
QVariant SeVariant(const QVariant& Condicao, const QVariant& SeVerdadeiro, const QVariant& SeFalso);

// ---- user, workstation, audit and error texts ----

// The database user, as the server spells it.
QString RetornaUsuario();
// The database's numeric user id.
int RetornaCodigoUsuario();
// The installation's name: the smallest name of NORVA.PARAMETERS, upper case.
QString RetornaNomeBase();
// The remote-desktop client's name when the session has a usable one, else this
// computer's name (at most 15 characters); upper case.
QString RetornaNomeEstacao();
// Whether the session may take the action ("print", "insert", "update", "delete") on the
// form, by the session's denial flags below; the host sets those for the form it opens, so
// the form's name picks nothing further. An action of no known right is refused.
bool VerificaPermissao(const QString& Acao, const QString& Form);
// The session's denial flags: norva.pkg_norva.get_NO_INSERT, get_NO_UPDATE, get_NO_DELETE
// and get_NO_PRINT, each denying when it is 1 (null allows).
struct DireitosSessao {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    bool NO_Print = false;
};
DireitosSessao LeDireitosSessao();
// A denied right stops the action where it starts, whatever button, menu item or shortcut
// led there: "Usuário não possui permissão para <Operacao> registros!" (information, OK)
// and a silent Abort. Operacao: "incluir", "alterar", "excluir".
void ExigeDireito(bool Negado, const QString& Operacao);
// Writes one audit row into NORVA.LOG_NORVA when ativa_log_auditoria is 0, the user is not
// the schema owner NORVA and a browse form enabled auditing. The row joins the caller's
// transaction (or commits by itself outside one); the caller's pending work is never
// committed here. A failing write is swallowed.
void GravaLogAuditoria(const QString& Log, const QString& Acao, const QString& Form);
// The user-facing wording of a database error text; the text itself when the database
// has none (an answer of only blanks).
QString TraduzMensagemErro(const QString& Mensagem);


// ---- controls and screens ----

// Enables or disables the controls inside a container, recursively: plain and data edits
// become read-only (and stay enabled); memos, buttons, check boxes, radio groups, date
// edits, lookup combos and grid views become disabled. The grid library's calculator and
// memo editors are left alone.
void HabilitaControles(QWidget* Container, bool Habilita);
// Unlocks (1) or locks (0) the data controls inside a container, recursively; a container
// with a single control is not entered. A data-bound radio group becomes read-only, not
// disabled; the grid library's memo is left alone.
void LiberaEdicaoControles(QWidget* Container, int Libera);
// Unlocks (editable, white, in the tab order) or locks (read-only, grey, out of the tab
// order; memos stay in it) one edit control; the grid library's memo keeps its enabled
// state and tab stop. Only the edit classes themselves are handled: a class derived from
// one of them is left alone.
void LiberaEdicaoControle(QWidget* Controle, bool Libera);
void LiberaEdicaoCampo(QWidget* Controle, bool Libera);
// Shows every tab page on the way to the control and focuses it.
void FocaControle(QWidget* Controle);
// Opens (1) or closes (anything else: disabled, field zeroed, grey) the deferral
// percentage edit of an ICMS tax situation; -1 reads the tax situation's flag first.
void HabilitaDiferimento(const QString& CST, platform::ui::DBEdit* Edit, int Diferimento);
// "Janeiro" to "Dezembro" for 1 to 12.
QString NomeMes(int Mes);

// ---- files, grid export and documents ----

// Asks for a file and writes the grid's columns, every row and the footer to it as an
// XLSX workbook, numbers and dates as such.
void ExportaGridExcel(platform::ui::GridTableView& Grid);
// Writes the dataset to an XLSX workbook whose one worksheet is named Planilha: the fields'
// display names in the first row, then one row per record. The field's type decides each
// cell: numbers and dates as such, text as text (a code "00123" keeps its zeros). Colunas
// 0 writes every field, otherwise the first Colunas. A failure leaves an old file as it was.
void GravaDataSetExcel(platform::data::DataSet& DataSet, const QString& Arquivo, const QString& Planilha,
                       int Colunas = 0);
// The save dialog of the export; empty when the user gives up.
QString SelecionaArquivoExportacao();

// Merges the PDF files, in list order, into a new file of the module's private folder
// named after Nome (a plain file name) with a random part, 0600, and returns its full path.
QString JuntaArquivosPDF(const QStringList& Arquivos, const QString& Nome);

// Opens the file with the desktop's application for it; false when it does not exist.
bool AbreArquivo(const QString& Arquivo);
// Sends the file to the default printer; false when it does not exist. Does not wait.
bool ImprimeArquivo(const QString& Arquivo);

// No elevated runs here: always false.
bool ExecutaComoAdministrador(const QString& Programa, const QString& Parametros);
// A file that cannot be loaded ends silently. No COM servers are registered here: a
// library that is one gets the error box; any other needs nothing and, with Avisa, the
// user is told it is registered.
void RegistraDLL(const QString& Programa, const QString& DLL, bool Registrar, bool Avisa);
// The PDF merge is built in: nothing to install; with Avisa the user is told so.
void InstalaComponentesPDF(bool Avisa);
// This system has no system folder of programs to register servers with: empty.
QString RetornaDiretorioSistema();
QString LocalizaRegsvr32();

// Special folders by the ids callers pass.
enum PastaEspecial : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_COMMON_APPDATA = 0x0023,
};
// The folder's path, or empty when the id names no folder here.
QString RetornaPastaEspecial(int Pasta);
QString RetornaPastaDadosComuns();

// True when the shared library can be loaded (it is released at once).
bool DLLCarregavel(const QString& Arquivo);
// Every character that file names may not hold on any desktop ("*/:<>?\| and the double
// quote) replaced by "-".
QString LimpaNomeArquivo(const QString& Texto);

// The current company's logo; a null image when there is none or it cannot be read.
// Never raises.
QImage RetornaLogotipoEmpresa();
// "<Todas>" for 0 or less, else the company's legal name in upper case (empty when there
// is no such company).
QString RetornaNomeEmpresa(double Empresa);

// ---- fiscal checks and lookups ----

// Checks an NF-e access key against the invoice as typed. Empty when they agree; else the
// text to show: a wrong length or check digit alone, or the list of divergences (state,
// month, year, issuer, model, series, number). An empty CNPJ checks only length and digit.
// The issuer is wrong when positions 7-20 differ from CNPJ padded to 14 digits and from
// CNPJAlternativo (when given); keys of series 890 to 899, issued by the tax authority
// itself, are exempt. A non-digit where a number is read raises a ConversionError.
QString ValidaChaveAcesso(const QString& Chave, int UF, const QString& CNPJ, const QDateTime& Emissao,
                          int Modelo, int Serie, int Numero, const QString& CNPJAlternativo = QString());
// Whether boleto printing was certified for the account and the kind of collection (a row of
// norva_fin.homologacao_boleto, whatever its flag). With Avisa, a missing row is told.
bool VerificaHomologacaoBoleto(const QString& Conta, bool Avisa, double ContaCorrente, double EspecieCobranca);
// A monophasic tax situation whose last two characters are 02, 15, 53 or 61.
bool TributacaoMonofasica(const QString& CST);
// norva_ven.pkg_produto_origem_combustivel.produto_tributacao_monofasica for the product.
int ProdutoTributacaoMonofasica(const QString& Tipo, double Produto);
// The taxable unit of the product's fiscal classification; empty without one.
QString RetornaUnidadeTributavel(double Produto);
// The ICMS ad-rem rate and blend index of a fuel material in force on DataEntrada; 0 and 0
// when there is none.
void RetornaAdRemCombustivel(double& AdRem, double& IndiceMistura, double Material, const QDateTime& DataEntrada);
// The region code of the customer's state; empty when the customer has no state.
QString RetornaRegiaoCliente(double Cliente);
// The company's line of business; empty for an unknown company.
QString RetornaRamoAtividade(double Empresa);
// The entity's active flag; 0 for an unknown entity.
int EntidadeAtiva(double IdEntidade);
// The payables package's answer on releasing a due-date change.
int VerificaLiberacaoVencimento(const QString& NumeroTitulo, const QString& UsuarioLiberado, double Empresa,
                                double Fornecedor, const QDateTime& Vencimento);
// Whether an API whose name holds NomeApi has a URL and the resource NomeRecurso.
bool IntegracaoConfigurada(const QString& NomeApi, const QString& NomeRecurso);
// Warns and abandons the caller's action (Abort) unless the database user may bill CT-e
// documents; a user without an employee row may not, a null flag may.
void VerificaPermissaoFaturarCTe();

// The program's reversible text scrambler: Modo "E" scrambles, "D" unscrambles, anything
// else gives an empty text. It is NOT encryption: anyone holding the program and its key
// reads every text, so it must not be what guards a password or any other secret.
// The working key is Chave followed by the module's key, a setting read from the
// environment variable NORVA_SCRAMBLE_KEY or else from key Security/ScrambleKey of the
// module's settings file (NORVA_SETTINGS_FILE, else norva.ini beside the program), which
// is then taken only while no one else can read that file. Without that setting nothing is
// scrambled or unscrambled: a DataError says so (never with the key).
// "E" takes characters of codes 1 to 254, the ones that come back unchanged; "D" raises a
// ConversionError on a text that is not pairs of hexadecimal digits.
QString CriptografaTexto(const QString& Modo, const QString& Texto, const QString& Chave);

// ---- e-document reply records ----
// Plain values the e-document readers and managers fill and their callers read; an absent
// value is an empty text. Copying a record copies its texts; the reply lines in XML / Xml are
// shared by the copies (the list lives while any copy holds it) and are absent until a
// reader fills them.

// The reply for one electronic document.
struct TRetornoManager {
    double id_documento = 0;
    QString recibo;
    QString protocolo;
    QString chaveAcesso;
    QString digitoChaveAcesso;
    QString formaEmissao;
    QString modeloDocumento;
    QString codigoRetorno;
    QString descricaoRetorno;
    QString situacao;
    QString descricaoSituacao;
    QString eMailEnviado;
    QString destinatariosEmail;
    QString descricaoFormaEmissao;
    QString dataCancelamento;
    QString dataAutorizacao;
    QString numero_documento;
    QString serie_documento;
    QString protocoloCancelamento;
    QString xmlDestinatario;
    QString dataEncerramento;
    QString protocoloEncerramento;
    QString retorno_completo;
    bool EPEC = false;
    std::shared_ptr<QStringList> XML;
};
// In the order the documents appear in the reply.
using TArrayRetornoSefaz = std::vector<TRetornoManager>;

// The reply to a receipt query of one batch.
struct TRetornoRecibo {
    QString nRec;
    QString cStat;
    QString xMotivo;
    QString cUF;
    QString dhRecbto;
    TArrayRetornoSefaz protNFe;
};

// One registered event of a document.
struct TRecEvento {
    QString evento;
    QString codigoEvento;
    QString protocolo;
    QString situacao;
    QString retorno;
    QString data;
};
using TAEventos = std::vector<TRecEvento>;

// The events of one document.
struct TRetEventos {
    TAEventos Eventos;
    std::shared_ptr<QStringList> Xml;
};

}  // namespace U_NORVA
