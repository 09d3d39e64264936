# The document's 80-character line buffer, for scripts that work out an
# expected document. Run with LC_ALL=C (bytes, not characters). Each input
# line is one command:
#
#   H        start-up: "\input rqevma" goes straight to the document and the
#            buffer holds "c" (document line 1 is still being built)
#   T<text>  append the characters of <text> one at a time
#   F        end the document line: write the buffer when it holds anything
#   E        write the buffer as a line even when it is empty
#            (what ending a line does after a blank input line)
#   N<text>  write <text> as a line of the warning file (below), so that a
#            script can keep its own console events in order with warnings
#
# The document goes to standard output. A line that has to be broken
# without a blank or an unescaped backslash to break at is reported on the
# file named by -v warn=FILE (when given) as one line: the number of the
# document line, a tab, and the 79 characters shown on the console.
#
# Breaking, when an 81st character arrives: the rightmost blank of the 80
# ends the line (trailing blanks dropped, the rest moves on); otherwise the
# rightmost backslash that is not itself escaped (position 1 never counts)
# starts the next line and the written line ends with "%"; otherwise 79
# characters and "%" are written with the warning. A line broken at a blank
# or backslash after an unescaped "%" carries a "%" into the next line.

BEGIN { ptr = 0; line = 1 }

function flush(b, percent, carry,    j, k, s, n, i) {
    j = b
    if (!percent) while (j > 0 && buf[j] == " ") j--
    s = ""
    for (k = 1; k <= j; k++) s = s buf[k]
    if (percent) s = s "%"
    printf "%s\n", s
    line++
    if (carry) {
        for (k = 1; k <= j; k++) {
            if (buf[k] == "%" && (k == 1 || buf[k - 1] != "\\")) {
                buf[b] = "%"
                b--
                break
            }
        }
    }
    n = 0
    for (i = b + 1; i <= ptr; i++) { n++; tmp[n] = buf[i] }
    for (i = 1; i <= n; i++) buf[i] = tmp[i]
    ptr = ptr - b
}

function break_out(    k, d, s, i) {
    k = ptr
    while (1) {
        if (k == 0) {
            if (warn != "") {
                s = ""
                for (i = 1; i < ptr; i++) s = s buf[i]
                printf "%d\t%s\n", line, s > warn
            }
            flush(ptr - 1, 1, 1)
            return
        }
        d = buf[k]
        if (d == " ") { flush(k, 0, 1); return }
        if (d == "\\" && (k == 1 ? "\\" : buf[k - 1]) != "\\") { flush(k - 1, 1, 1); return }
        k--
    }
}

function out_char(c) {
    if (ptr == 80) break_out()
    ptr++
    buf[ptr] = c
}

{
    cmd = substr($0, 1, 1)
    if (cmd == "H") {
        printf "%s", "\\input rqevma"
        ptr = 1; buf[1] = "c"; line = 1
    } else if (cmd == "T") {
        text = substr($0, 2)
        n = length(text)
        for (i = 1; i <= n; i++) out_char(substr(text, i, 1))
    } else if (cmd == "F") {
        if (ptr > 0) flush(ptr, 0, 0)
    } else if (cmd == "E") {
        flush(ptr, 0, 0)
    } else if (cmd == "N") {
        if (warn != "") printf "%s\n", substr($0, 2) > warn
    } else if (cmd != "") {
        printf "pavlines.awk: unknown command %s\n", cmd > "/dev/stderr"
        exit 2
    }
}
