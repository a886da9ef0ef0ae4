// The controllers that have an operation of their own in the reader and the
// writer: its name and the controller number. The reader's dispatch, its
// callbacks (this order fixes their slots in the table of virtual
// operations), their base implementations, the copier's forwarding and the
// writer's operations are all generated from this list.
//
// X(name, number) is given each entry; a list is used as
//   #define TONVIA_CONTROLLER(name, number) ...
//   TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
//   #undef TONVIA_CONTROLLER
#ifndef TONVIA_CONTROLLERS_H
#define TONVIA_CONTROLLERS_H

// Controllers whose operation stands for the one control change.
#define TONVIA_PLAIN_CONTROLLERS(X) \
  X(bankselect, 0)                  \
  X(modulation, 1)                  \
  X(breath, 2)                      \
  X(foot, 4)                        \
  X(portamentotime, 5)              \
  X(dataentry, 6)                   \
  X(volume, 7)                      \
  X(balance, 10)                    \
  X(expression, 11)                 \
  X(bankselectlsb, 32)              \
  X(sustain, 64)                    \
  X(reverb, 91)                     \
  X(chorus, 93)                     \
  X(dataincrement, 96)              \
  X(datadecrement, 97)

// The registered parameter number, low and high byte. The reader takes 101
// with value 0, followed by the rest of a registered parameter 0/0 setting,
// as one pitchbendrange(), whose base implementation replays these calls.
#define TONVIA_RPN_CONTROLLERS(X) \
  X(rpnlsb, 100)                  \
  X(rpnmsb, 101)

#define TONVIA_CONTROLLERS(X) TONVIA_PLAIN_CONTROLLERS(X) TONVIA_RPN_CONTROLLERS(X)

#endif
