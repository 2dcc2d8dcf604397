#pragma once
// The program stopped at a given step and run again on the same database file. The test
// binary runs itself as a child process ("--filho <modo> <pasta> <parada>"): the child opens
// the database in <pasta> through the program's own set-up and drives one flow against the
// fakes the parent runs; with a parada N it kills itself (SIGKILL, nothing flushed, nothing
// undone) just before the N-th commit its connection makes once the flow started. The parent
// can also kill it from a fake, when a request arrives or once it was answered.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace reliab {

struct Contexto {
    QString pasta;          // the database file, the fakes' addresses, the host's folder
    int parada = 0;         // the commit the child dies at; 0: none
    QStringList argumentos; // what the mode was given after the parada
};

// A mode of the child: its exit code is the parent's to read (0: the flow ran to its end).
using Modo = std::function<int(const Contexto&)>;
struct RegistraModo {
    RegistraModo(const char* nome, Modo modo);
};

// The database file every child of `pasta` opens.
QString arquivoBanco(const QString& pasta);
// From now on (in the child) the commits are counted and the process dies at the parada-th.
void armaParada(int parada);

// From now on (in the child) the first statement that writes (anything but a SELECT) waits
// before it runs until the parent's Barreira lets it go: two children meet there, each past
// what it read and before anything it writes. With `trecho`, the first write whose text holds
// it (any case) waits, the writes before it go by.
void armaBarreira(const QString& pasta, const QString& trecho = {});

// The parent's side of that meeting.
class Barreira {
public:
    explicit Barreira(const QString& pasta);
    ~Barreira();
    // Waits until `n` children arrived; false when one of `pids` ended first.
    bool espera(int n, const std::vector<long>& pids);
    void libera(int n);

private:
    int chegada_ = -1, partida_ = -1;
};

// How a child ended.
struct Fim {
    bool morto = false;   // killed (SIGKILL), by itself or by the parent
    int codigo = -1;      // its exit code, when it exited
    QString saida;        // what it wrote (for the failure messages)
};

// Runs the child in `modo` and waits for it. Its TMPDIR is a folder of `pasta`, so its work
// folders stay there even when it is killed.
Fim executa(const QString& modo, const QString& pasta, int parada = 0, const QStringList& argumentos = {});
// Starts it without waiting; `espera` waits for it.
long inicia(const QString& modo, const QString& pasta, int parada = 0, const QStringList& argumentos = {});
Fim espera(long pid, const QString& pasta);
// Kills the running child `pid` (from a fake's thread).
void mata(long pid);

// The child's main (called by main() for "--filho").
int filho(int argc, char** argv);

}  // namespace reliab
