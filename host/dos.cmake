# DOS side of the host layer
