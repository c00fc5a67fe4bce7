xc
