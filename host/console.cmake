# console side of the host layer
