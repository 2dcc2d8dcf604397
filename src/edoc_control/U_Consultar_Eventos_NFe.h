#pragma once
// The events of one NF-e the company issued: those stored, and the current list fetched from
// the tax authority (through the company's NF-e component) or from the document server; the
// new ones are stored once, and the XML of the chosen events saved to a folder.

#include "edoc_control/ClienteManager.h"
#include "edoc_control/U_ControleTipoDocumento.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include <functional>

namespace edoc_control {

// The fields of one event line of the server: split at the delimiter's first character
// except between quotes (the quotes stay); empty fields are kept in their places.
QStringList separaCamposEvento(const QString& linha, const QString& delimitador);
// The file an event's XML is saved as: <key>_<event>_<id>.xml, the event named by our own
// table (a type the table does not know is "Evento"); a key that is not digits is refused.
QString nomeArquivoEvento(const QString& chave, const QString& tipo, double idEvento);

class TF_Consultar_Eventos_NFe : public platform::ui::Form, public IConsultaEventosNFe {
    Q_OBJECT
public:
    explicit TF_Consultar_Eventos_NFe(QObject* owner = nullptr);

    void ConsultaEventosNFe(double id_nota_fiscal) override;

    platform::data::Query& Q_NFe = Own<platform::data::Query>(QStringLiteral("Q_NFe"));
    platform::data::DataSource& DS_NFe = Own<platform::data::DataSource>(QStringLiteral("DS_NFe"), &Q_NFe);
    platform::data::Query& Q_Eventos = Own<platform::data::Query>(QStringLiteral("Q_Eventos"));
    platform::data::DataSource& DS_Eventos = Own<platform::data::DataSource>(QStringLiteral("DS_Eventos"), &Q_Eventos);
    platform::data::Query& Q_ParametrosEDoc = Own<platform::data::Query>(QStringLiteral("Q_ParametrosEDoc"));
    platform::ui::SpeedButton* B_Visualiza = nullptr;
    platform::ui::SpeedButton* B_Imprime = nullptr;
    platform::ui::SpeedButton* B_Exportar = nullptr;
    platform::ui::DBGrid* cxGridEventos = nullptr;
    QString ServerURL, e_delimitador;
    TClienteManager IdHTTP1;

    void B_ImprimeClick(QObject*);
    void B_ExportarClick(QObject*);
    void marcarEventos(int valor);
    void inverterSelecaoEventos();
    void LocalizarEventosComponente();
    void LocalizarEventosManager();

private:
    void alternaMarca();
    void ajustaMarcas(const std::function<int(int)>& nova);
    bool validarParametrosManager();
    double idNota_ = 0;
};

extern TF_Consultar_Eventos_NFe* F_Consultar_Eventos_NFe;

}  // namespace edoc_control
