c
