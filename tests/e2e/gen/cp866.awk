# to866(s): the UTF-8 text s with its Russian letters (and only those) made
# code page 866 bytes, for scripts that write an expected console in raw
# bytes. Run with LC_ALL=C. Other bytes are left as they are.

function to866_init(    i) {
    for (i = 0; i < 256; i++) to866_code[sprintf("%c", i)] = i
    to866_ready = 1
}

function to866(s,    out, i, n, a, b) {
    if (!to866_ready) to866_init()
    out = ""
    n = length(s)
    for (i = 1; i <= n; i++) {
        a = to866_code[substr(s, i, 1)]
        b = (i < n) ? to866_code[substr(s, i + 1, 1)] : -1
        if (a == 208 && b >= 144 && b <= 191) { out = out sprintf("%c", b - 16); i++ }        # А..п
        else if (a == 209 && b >= 128 && b <= 143) { out = out sprintf("%c", b + 96); i++ }   # р..я
        else if (a == 208 && b == 129) { out = out sprintf("%c", 240); i++ }                  # Ё
        else if (a == 209 && b == 145) { out = out sprintf("%c", 241); i++ }                  # ё
        else out = out substr(s, i, 1)
    }
    return out
}
