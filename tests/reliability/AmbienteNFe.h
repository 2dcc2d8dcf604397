#pragma once
// The NF-e manager of company 1 on the database file of a folder, as both the test and its
// child processes see it: the parent seeds the file, makes company 1's certificate, starts
// the fake tax authority trusting it and writes the host's files (the services' addresses,
// nfeConfig.ini with short pauses); the child opens the manager form on that file and drives
// it as a clerk does.

#include "Processo.h"

#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace edoc_manager {
class TF_eDoc_Nativo;
}
namespace platform::data {
class Connection;
}
namespace platform::ui {
class ScriptedDialogs;
}

namespace reliab {

// Parent side.
class AmbienteNFe {
public:
    // Seeds the database with the plain sales `ids` in typing, then lets `prepara` change it.
    explicit AmbienteNFe(const std::vector<int>& ids, const std::function<void(platform::data::Connection&)>& prepara = {});
    bool pronto() const { return pronto_; }
    const QString& pasta() const { return pasta_; }
    fakes::FakeSefaz& sefaz() { return sefaz_; }

    // The database back as seeded, the child's files gone, the authority with no note.
    void reinicia();
    // From now on reinicia() goes back to the database as it is now and to the authority
    // knowing the notes of `ids` as it knows them now (no event, no request).
    void fixaEstado(const std::vector<int>& ids);

    struct Nota {
        QString situacao, protocolo, chave, recibo;
    };
    Nota nota(int id) const;
    // The batches the authority received holding the note of key `chave`.
    int envios(const QString& chave) const;
    // An empty text when every note authorised here is authorised at the authority with
    // the same protocol; else what is not.
    QString autorizadasDesconhecidas(const std::vector<int>& ids) const;

private:
    QTemporaryDir base_;
    QString pasta_, modelo_;
    fakes::FakeSefaz sefaz_;
    std::vector<std::pair<QString, fakes::FakeSefazEventos::Nota>> notas_;
    bool pronto_ = false;
};

// Child side: the manager open on the selection `ids`, `acao` run while it is shown.
class GerenteNFe {
public:
    explicit GerenteNFe(const Contexto& c);
    ~GerenteNFe();
    void gerencia(const std::vector<int>& ids, const std::function<void(edoc_manager::TF_eDoc_Nativo&)>& acao);
    // The notes of `ids` in situation `situacao`.
    std::vector<int> naSituacao(const std::vector<int>& ids, const char* situacao);
    // The boxes and modal forms the clerk answers.
    platform::ui::ScriptedDialogs& dialogos();
    void imprimeProgresso();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

std::vector<int> idsDe(const QStringList& argumentos);
QStringList argumentosDe(const std::vector<int>& ids);

}  // namespace reliab
