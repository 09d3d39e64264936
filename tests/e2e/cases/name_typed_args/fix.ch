Changing module 2.
@x
old text.
@y
new text@^changed@>.
@z
