// The BASIC functions of the numbered channels (wyn/channels/Canaux.h):
// read channels 1-50 (49 the entity buffer of the BASIC link, a selection
// set), write channels 1-10, 100 the drawing and 101 the screen; opened,
// closed, inspected, filtered, positioned, and records moved through them.
//   Keys as in Cadre.h (bytes 0-7 of the input unless told otherwise).
//   Channel position value: 8 bytes in the key's layout, made from two
//   words as an entity name is: a DXF file gives {(channel + 100) x 256,
//   byte position}, a side drawing {bits 32-63, bits 0-31} of the handle of
//   the current entity (read channels) or of the next handle (write). A
//   second word of 0 is no position.
//   Closing flag of DRCLOSE -11, DWCLOSE -11 and DWCLOSE of a negative
//   channel: the write channels' outputs are abandoned (the files as they
//   were before the channel opened); -10 and positive channels write them.
//   A misuse (DRTEST, DRTITRE, DWOPEN, DCOPY with channel 0 or refused) is
//   reported with b2c_erreur_aide.
//   Threads: the host's main thread only.
#pragma once

// The file (at most 200, cut at its first '|') opened on the read channel
// of the low 16 bits of the status, with the options of its high 16 bits;
// "TITRE$%sLIMIT$, %.1f,%.1f,%.1f,%.2f,%.1f,%.1f,%.1f" (title, corner,
// 100, size) written padded with blanks. The channel, 0 on failure.
int DROPEN(int statut);
// The read channel closed (-10, -11: every channel, read and write): the
// channel; 0 when it was not open.
int DRCLOSE(int statut);
// The read descriptor (4,034 bytes) written raw: the bytes written; -1 a
// channel outside 0-50, -2 not open.
int DRINFO(int statut);
// The filter "types|layer|linetype|block|style" of the read channel: the
// channel; 0 after the misuse report.
int DRTEST(int statut);
// The title (at most 150, a leading "TITRE$" dropped) of the read channel:
// the channel; 0 after the misuse report.
int DRTITRE(int statut);
// The next entity of read channel |status| (0-49; negative: not completed)
// into the record keyed (a new one for a short or zero key); its key
// written. The channel (49: the count still to read plus one); -1 nothing
// read (the empty key written, a record made here freed); -2 bad key.
int DGETES(int statut);
// The read channel's position value written: the channel; 0 no position;
// -1 bad or closed channel.
int DGETPOS(int statut);
// The read channel (1-50; 49 back to its first entity) moved to a
// position value or to a drawing entity's key: the channel; 0 cannot be
// reached; -1 not open; -2 bad input or channel.
int DSETPOS(int statut);
// "file|mode|...|TITRE$title" (at most 1,000; mode at most 8 characters)
// opened on the write channel; "TITRE$" and the title written padded with
// blanks. The channel, 0 on failure.
int DWOPEN(int statut);
// The write channel closed (negative: abandoned; -10, -11 every channel):
// the channel; 0 on failure.
int DWCLOSE(int statut);
// The write descriptor (20,494 bytes) written raw: the bytes written; -1 a
// channel outside 0-10, -2 not open.
int DWINFO(int statut);
// The write channel's position value written: the channel; 0 no position;
// -1 bad or closed channel.
int DWGETPOS(int statut);
// The write channel (1-10) moved as DSETPOS does.
int DWSETPOS(int statut);
// The record keyed written without its sub-records (the redirection not
// followed): the channel; 0 on failure.
int DPUTE(int statut);
// The record keyed, coordinates rounded to 4 decimals, made in the drawing
// (100), drawn on screen (101) or written with its sub-records (the
// redirection followed): the channel; -1 on failure; -2 bad key.
int DPUTES(int statut);
// Every entity of the read channel to the channel of byte 0 when it passes
// the filter, else to that of byte 1 (0 none): d_copy's result.
int DCOPY(int statut);
// Every entity of the read channel (100 the drawing) inside the contour of
// the layer keyed at bytes 4-11 to the channel of byte 0, the others to
// that of byte 1: dz_copy's result; -1 short input; -2 bad layer key.
int DZCOPY(int statut);
